#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The one way this program writes, saves and reads whole files. Every function keeps errno's
// reason so callers can show the system's own words ("No space left on device").
namespace Platform::FileIO {

// Closes a descriptor when it goes out of scope, unless it was closed on purpose.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor();
  int get() const { return fd_; }
  // Closes now; close() can report a write that failed late (NFS, quotas). 0 or errno.
  int close();

 private:
  int fd_;
};

// Writes every byte to fd, going on after interrupted and partial writes. When a non-blocking fd
// is full, it waits for room until `deadline`; without one it gives up at once (EAGAIN), so a
// stalled reader can never hold the caller. Returns 0, or the errno of the write that failed
// (ETIMEDOUT when the deadline passed first).
int writeAll(int fd, std::string_view bytes,
             std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

// Copies everything from `in`, from its current offset to its end, to `out` at its current
// offset: in the kernel where it can, else through a buffer. Returns 0, or errno of the step
// that failed (ENOSPC for a full disk, as the system says it).
int copyAll(int in, int out);

// Replaces `file` with `bytes` so that a reader sees the old content or the new, never a part,
// and the new content survives a crash once this returns: a temporary in the same folder is
// written, synced, renamed over `file`, and the folder entry synced. A new file gets `mode`
// (less the umask). Returns 0, or the errno of the step that failed; nothing is left behind
// on failure.
int saveAtomically(const std::filesystem::path& file, std::string_view bytes, mode_t mode = 0666);

// What reading a whole file gave.
struct WholeFile {
  enum class Status {
    read,        // `bytes` holds the whole file
    notRegular,  // a folder, FIFO, device or socket: never opened for reading
    tooLarge,    // more than the limit, whether by its size or by growing while read
    failed,      // `error` holds errno (ENOENT for a missing file)
  };
  Status status = Status::failed;
  std::string bytes;
  int error = 0;

  bool ok() const { return status == Status::read; }
};

// Reads a whole regular file of at most `limit` bytes. The open does not block (a FIFO put in
// place of the file cannot hang the caller), and at most limit+1 bytes are ever read, so a file
// that grows while being read costs no more than the limit.
WholeFile readWhole(const std::filesystem::path& file, std::size_t limit);

// The first `count` bytes of a regular file (all of it when it is shorter), opened as readWhole
// opens it; `status` is `read` when they were read.
WholeFile readStart(const std::filesystem::path& file, std::size_t count);

// Whether anything is at the path, links followed: a dangling link counts as nothing, as it
// would for whatever then opens or moves the path.
bool somethingAt(const std::filesystem::path& path);

}  // namespace Platform::FileIO
