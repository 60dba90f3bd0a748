#include "platform/linux/child_process.h"

#include <fcntl.h>
#include <glib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <system_error>
#include <thread>

#include "platform/file_io.h"

extern char** environ;

namespace Platform::Linux {
namespace {

void newSession(gpointer) { setsid(); }

std::vector<char*> cArguments(const std::vector<std::string>& argv) {
  std::vector<char*> result;
  for (const auto& argument : argv) result.push_back(const_cast<char*>(argument.c_str()));
  result.push_back(nullptr);
  return result;
}

// Writes everything it can before the deadline. A reader that is gone gives EPIPE here instead of
// a SIGPIPE that would end this process: the signal is blocked on this thread while writing and a
// pending one is taken away before the mask is restored.
void writeIgnoringPipeSignal(int fd, const std::string& bytes, std::chrono::steady_clock::time_point deadline) {
  sigset_t pipeSignal, previous;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);

  FileIO::writeAll(fd, bytes, deadline);  // EPIPE or another failure: the program will say so by its exit status

  sigset_t pending;
  sigpending(&pending);
  if (sigismember(&pending, SIGPIPE)) {
    const timespec now{0, 0};
    sigtimedwait(&pipeSignal, nullptr, &now);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

// Takes what is waiting in a non-blocking pipe, keeping at most the first kMaxErrors bytes.
constexpr size_t kMaxErrors = 4096;
void drain(int fd, std::string& kept) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    kept.append(buffer, std::min(size_t(n), kMaxErrors - std::min(kMaxErrors, kept.size())));
  }
}

}  // namespace

std::optional<std::string> startDetached(const std::vector<std::string>& argv,
                                         const std::filesystem::path& workingDirectory, bool silent) {
  auto arguments = cArguments(argv);
  int flags = G_SPAWN_SEARCH_PATH;
  if (silent) flags |= G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL;
  // Without G_SPAWN_DO_NOT_REAP_CHILD GLib starts the program through an intermediate child that it
  // reaps at once, so the program is handed to init and never becomes our zombie.
  g_autoptr(GError) error = nullptr;
  const bool started = g_spawn_async(workingDirectory.empty() ? nullptr : workingDirectory.c_str(), arguments.data(),
                                     nullptr, static_cast<GSpawnFlags>(flags), newSession, nullptr, nullptr, &error);
  if (started) return std::nullopt;
  return std::string(error->message);
}

std::optional<std::string> startDetachedWithInput(const std::vector<std::string>& argv, std::string input,
                                                  std::chrono::milliseconds limit) {
  int in[2];
  if (pipe2(in, O_CLOEXEC) != 0) return std::string(g_strerror(errno));
  auto arguments = cArguments(argv);
  g_autoptr(GError) error = nullptr;
  const bool started = g_spawn_async_with_fds(nullptr, arguments.data(), nullptr, G_SPAWN_SEARCH_PATH, newSession,
                                              nullptr, nullptr, in[0], -1, -1, &error);
  close(in[0]);
  if (!started) {
    close(in[1]);
    return std::string(error->message);
  }
  try {
    std::thread([fd = in[1], input = std::move(input), deadline = std::chrono::steady_clock::now() + limit] {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      writeIgnoringPipeSignal(fd, input, deadline);
      close(fd);
    }).detach();
  } catch (const std::system_error& failure) {
    close(in[1]);
    return std::string(failure.what());
  }
  return std::nullopt;
}

RunOutcome runWithInput(const std::vector<std::string>& argv, const std::string& input,
                        std::chrono::milliseconds limit, RunReport* report) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int in[2];
  if (pipe2(in, O_CLOEXEC) != 0) return RunOutcome::notStarted;
  int err[2] = {-1, -1};
  if (report != nullptr) {
    if (pipe2(err, O_CLOEXEC) != 0) {
      close(in[0]);
      close(in[1]);
      return RunOutcome::notStarted;
    }
    fcntl(err[0], F_SETFL, fcntl(err[0], F_GETFL) | O_NONBLOCK);  // the program's end stays as it expects
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (report != nullptr)
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // Clipboard tools stay behind to serve the text; they must hold none of our descriptors.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  auto arguments = cArguments(argv);
  pid_t pid = 0;
  const int failed = posix_spawnp(&pid, arguments[0], &actions, &attributes, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(in[0]);
  if (report != nullptr) close(err[1]);
  FileIO::Descriptor errors(err[0]);
  if (failed != 0) {
    close(in[1]);
    return RunOutcome::notStarted;
  }

  fcntl(in[1], F_SETFL, fcntl(in[1], F_GETFL) | O_NONBLOCK);
  writeIgnoringPipeSignal(in[1], input, deadline);
  close(in[1]);

  int status = 0;
  for (;;) {
    if (report != nullptr) drain(errors.get(), report->errors);
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return RunOutcome::failed;
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return RunOutcome::timedOut;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (report != nullptr) {
    drain(errors.get(), report->errors);
    if (WIFEXITED(status)) report->exitStatus = WEXITSTATUS(status);
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? RunOutcome::exited : RunOutcome::failed;
}

}  // namespace Platform::Linux
