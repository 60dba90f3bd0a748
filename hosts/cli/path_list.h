#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

// A list of paths that cannot be used as it came; the message is for the user.
struct PathListError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The most `run --paths-from -` reads: half a million paths of a usual length.
constexpr size_t pathListLimit = 64 * 1024 * 1024;

// Reads the paths of `--paths-from -` from `fd` to its end, each path followed by a NUL byte
// (as `find -print0` writes them). Throws PathListError when the list is longer than `limit`,
// ends inside a path (its writer went away part way), or holds no path at all.
std::vector<std::string> readPathList(int fd, size_t limit = pathListLimit);
