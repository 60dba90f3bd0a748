#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The per-platform table behind a default Config, apart from the disk so that it can be
// checked with any set of installed applications.
namespace ConfigDefaults {

struct Applications {
  std::string terminal;
  std::vector<std::string> editors;
};

// Picks the default terminal and editors; exists(path) says whether an item is at path.
Applications pick(const std::function<bool(const std::string&)>& exists);

// pick() with what is installed on this machine.
Applications installed();

// How many default records this process has made (each one probes the disk).
std::uint64_t recordsMade();

}  // namespace ConfigDefaults
