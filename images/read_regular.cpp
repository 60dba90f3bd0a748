/*
 * Reads a regular file into a string through a raw descriptor, checking the file type both before
 * and after opening.
 */
#include "images/read_regular.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace Images::detail {

std::optional<std::string> readRegular(const std::filesystem::path& url, std::size_t cap) {
  struct stat status {};
  if (::stat(url.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  // Should a FIFO take the path's place after stat, O_NONBLOCK keeps this open from waiting for a
  // writer.
  const int fd = ::open(url.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {  // swapped meanwhile
    ::close(fd);
    return std::nullopt;
  }
  const std::size_t sizeHint = static_cast<std::size_t>(std::max<off_t>(status.st_size, 0));
  // The spare byte lets end of file show without growing the buffer: a 10-byte file under a larger
  // cap gets 11, and the read into the last one returns 0.
  std::string bytes(std::min(cap, sizeHint + 1), '\0');
  std::size_t got = 0;
  while (got < cap) {
    if (got == bytes.size()) bytes.resize(std::min(cap, bytes.size() * 2));
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  return bytes;
}

}  // namespace Images::detail
