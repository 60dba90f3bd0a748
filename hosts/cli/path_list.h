#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A list of paths that cannot be used as it came; the message is for the user.
struct PathListError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The most `run --paths-from -` reads: half a million paths of a usual length.
constexpr size_t pathListLimit = 64 * 1024 * 1024;

// The paths of `--paths-from -`, each followed by a NUL byte (as `find -print0` writes them);
// empty entries are skipped. Throws PathListError when the list ends inside a path (its writer
// went away part way) or holds no path at all.
std::vector<std::string> parsePathList(std::string_view bytes);

// Reads `fd` to its end, at most `limit` bytes (else PathListError), and parses it as above.
std::vector<std::string> readPathList(int fd, size_t limit = pathListLimit);
