/*
 * Starts an Xvfb process on construction, takes its display number from a pipe into name(), and
 * ends the process on destruction; name() stays empty when the pipe, the spawn or the number
 * fails.
 */
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

extern char** environ;

namespace PlatformTest {

// A private X server for one test: Xvfb picks a free display number and tells it through a pipe.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy at 3 lacks the close-on-exec flag pipe2 set, so it survives into the server.
    posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {"/usr/bin/Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "64x64x24", nullptr};
    const int failed = posix_spawn(&pid_, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With this end still open here, a server that died early would give no end of file, and the
    // loop below would wait out its timeout.
    close(ready[1]);
    if (failed != 0) {
      pid_ = 0;
      close(ready[0]);
      return;
    }
    std::string number;
    pollfd readable{ready[0], POLLIN, 0};
    char c;
    while (poll(&readable, 1, 5000) == 1 && read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    close(ready[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~VirtualDisplay() {
    if (pid_ == 0) return;
    kill(pid_, SIGTERM);
    // WNOHANG gives 0 while the server runs: up to 500 × 10 ms = 5 s.
    for (int i = 0; i < 500 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = 0;
  std::string name_;
};

}  // namespace PlatformTest
