#include "platform/linux/child_process.h"

#include <fcntl.h>
#include <glib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <system_error>
#include <thread>

#include "platform/file_io.h"
#include "platform/linux/entry_program.h"
#include "platform/translation.h"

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

// `timeout DURATION PROGRAM …` starts its program through execvp, so that one is resolved here too.
bool runsAProgram(const std::string& program) { return std::filesystem::path(program).filename() == "timeout"; }

// The argument vector with its programs replaced by their absolute paths; none, with `why`, when
// one cannot be found.
std::optional<std::vector<std::string>> resolved(std::vector<std::string> argv, std::string& why) {
  if (argv.empty()) {
    why = "no program given";
    return std::nullopt;
  }
  for (std::size_t index = 0; index < argv.size(); index += 2) {
    const auto program = absoluteProgram(argv[index], why);
    if (!program) return std::nullopt;
    argv[index] = *program;
    if (!runsAProgram(argv[index])) break;
  }
  return argv;
}

std::string spawnFailure(const GError* error) {
  if (g_error_matches(error, G_SPAWN_ERROR, G_SPAWN_ERROR_TOO_BIG)) return tooManyArguments();
  return error->message;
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

// The first kMaxErrors bytes a program wrote to the file given as its standard error.
constexpr size_t kMaxErrors = 4096;
std::string firstErrors(int fd) {
  std::string kept(kMaxErrors, '\0');
  ssize_t n;
  do n = pread(fd, kept.data(), kept.size(), 0);
  while (n < 0 && errno == EINTR);
  kept.resize(n > 0 ? size_t(n) : 0);
  return kept;
}

}  // namespace

std::optional<std::string> absoluteProgram(const std::string& program, std::string& why) {
  if (auto found = findProgram(program)) return found;
  struct stat status {};
  const bool named = program.find('/') != std::string::npos;
  if (named && program.front() == '/' && ::stat(program.c_str(), &status) == 0)
    why = Tr::format(Tr::tr("%s 不能执行"), {program});
  else
    why = Tr::format(Tr::tr("找不到 %s"), {program});
  return std::nullopt;
}

std::string tooManyArguments() { return Tr::tr("选中的项目太多，超出了系统一次能交给一个程序的长度"); }

std::optional<std::string> startDetached(const std::vector<std::string>& argv,
                                         const std::filesystem::path& workingDirectory, bool silent) {
  std::string why;
  const auto absolute = resolved(argv, why);
  if (!absolute) return why;
  auto arguments = cArguments(*absolute);
  int flags = 0;
  if (silent) flags |= G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL;
  // Without G_SPAWN_DO_NOT_REAP_CHILD GLib starts the program through an intermediate child that it
  // reaps at once, so the program is handed to init and never becomes our zombie.
  g_autoptr(GError) error = nullptr;
  const bool started = g_spawn_async(workingDirectory.empty() ? nullptr : workingDirectory.c_str(), arguments.data(),
                                     nullptr, static_cast<GSpawnFlags>(flags), newSession, nullptr, nullptr, &error);
  if (started) return std::nullopt;
  return spawnFailure(error);
}

std::optional<std::string> startDetachedWithInput(const std::vector<std::string>& argv, std::string input,
                                                  std::chrono::milliseconds limit) {
  std::string why;
  const auto absolute = resolved(argv, why);
  if (!absolute) return why;
  int in[2];
  if (pipe2(in, O_CLOEXEC) != 0) return std::string(g_strerror(errno));
  auto arguments = cArguments(*absolute);
  g_autoptr(GError) error = nullptr;
  const bool started = g_spawn_async_with_fds(nullptr, arguments.data(), nullptr, G_SPAWN_DEFAULT, newSession,
                                              nullptr, nullptr, in[0], -1, -1, &error);
  close(in[0]);
  if (!started) {
    close(in[1]);
    return spawnFailure(error);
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
  std::string why;
  const auto absolute = resolved(argv, why);
  if (!absolute) return RunOutcome::notStarted;
  int in[2];
  if (pipe2(in, O_CLOEXEC) != 0) return RunOutcome::notStarted;
  // The program's standard error goes to a file in memory, not a pipe: a copy of it that stays
  // behind to serve the clipboard keeps writing there after we have read it, and a pipe whose
  // reader is gone would end it with SIGPIPE.
  FileIO::Descriptor errors(report != nullptr ? memfd_create("tandrel-errors", MFD_CLOEXEC) : -1);
  if (report != nullptr && errors.get() < 0) {
    close(in[0]);
    close(in[1]);
    return RunOutcome::notStarted;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (report != nullptr)
    posix_spawn_file_actions_adddup2(&actions, errors.get(), STDERR_FILENO);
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

  auto arguments = cArguments(*absolute);
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, arguments[0], &actions, &attributes, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(in[0]);
  if (failed != 0) {
    close(in[1]);
    return RunOutcome::notStarted;
  }

  fcntl(in[1], F_SETFL, fcntl(in[1], F_GETFL) | O_NONBLOCK);
  writeIgnoringPipeSignal(in[1], input, deadline);
  close(in[1]);

  int status = 0;
  for (;;) {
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
    report->errors = firstErrors(errors.get());
    if (WIFEXITED(status)) report->exitStatus = WEXITSTATUS(status);
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? RunOutcome::exited : RunOutcome::failed;
}

}  // namespace Platform::Linux
