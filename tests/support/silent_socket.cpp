/*
 * Holds a listening Unix stream socket for the lifetime of an object and removes its path from the
 * file system at the end.
 */
#include "support/silent_socket.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace TestSupport {

SilentSocket::SilentSocket(std::filesystem::path path) : path_(std::move(path)) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The comparison is >= because the terminating NUL must fit into sun_path too.
  if (path_.string().size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long");
  std::strcpy(address.sun_path, path_.c_str());
  fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // bind fails if the path already exists. As connections are never accepted, they stay in the
  // queue, whose length is set by the backlog of 64.
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 64) != 0)
    throw std::runtime_error("cannot listen on " + path_.string() + ": " + std::strerror(errno));
}

SilentSocket::~SilentSocket() {
  if (fd_ >= 0) ::close(fd_);
  ::unlink(path_.c_str());
}

}  // namespace TestSupport
