#pragma once

#include <filesystem>
#include <string>

namespace TestSupport {

// A Unix socket that takes every connection and never reads or answers: a peer that hangs.
// The kernel completes connections on a listening socket by itself, so none is accepted.
class SilentSocket {
 public:
  explicit SilentSocket(std::filesystem::path path);
  ~SilentSocket();
  SilentSocket(const SilentSocket&) = delete;
  SilentSocket& operator=(const SilentSocket&) = delete;

  // The socket as a D-Bus address, for DBUS_SESSION_BUS_ADDRESS.
  std::string busAddress() const { return "unix:path=" + path_.string(); }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
};

}  // namespace TestSupport
