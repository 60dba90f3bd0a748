#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// A list of paths that cannot be used as it came; the message is for the user.
struct PathListError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The most `run --paths-from -` takes: 64 MiB, at most this many paths, and at most this many
// names (folder and file names) in all its paths. Each path costs the command a few hundred bytes
// besides its text and each name some 60 more, whatever its length, so a list of short paths is
// bounded by its count and a list of deep ones by its names: at most 512,000 names and one more
// for every 8 bytes of the list, and never over 2,000,000. That keeps a run within ten times its
// list and 64 MiB, and lets 250,000 ordinary paths (six or eight names each) pass.
constexpr size_t pathListLimit = 64 * 1024 * 1024;
constexpr size_t pathCountLimit = 250000;
constexpr size_t pathNameLimit = 2000000;
constexpr size_t pathNamesBeforeBytes = 512000;
constexpr size_t pathBytesPerName = 8;

// Checks the paths of `--paths-from -`, each followed by a NUL byte (as `find -print0` writes
// them; empty entries are skipped), and returns how many there are. When the writer said how many
// it sent (`--path-count`), the list must hold exactly that many: one that its writer gave up on
// between two paths holds fewer. Throws PathListError when the list ends inside a path, holds no
// path, more than `countLimit` paths or `nameLimit` names, or not the number expected.
size_t countPaths(std::string_view bytes, std::optional<size_t> expected, size_t countLimit = pathCountLimit,
                  size_t nameLimit = pathNameLimit);

// Calls `each` with every path of a checked list, in order, as a view into `bytes`.
template <typename Each>
void forEachPath(std::string_view bytes, Each&& each) {
  for (size_t start = 0; start < bytes.size();) {
    const size_t end = bytes.find('\0', start);
    if (end > start) each(bytes.substr(start, end - start));
    start = end + 1;
  }
}

// Reads `fd` to its end, at most `limit` bytes (else PathListError). The bytes are then checked
// and used in place, so the list is held once.
std::string readPathList(int fd, size_t limit = pathListLimit);
