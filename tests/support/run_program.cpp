/*
 * Runs a program with posix_spawnp, waits for it and returns its exit status. Captured output goes
 * to two files in a temporary folder, not through pipes, so the program can write a lot without
 * waiting for a reader; the files are read once it has ended.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/temp_dir.h"

extern char** environ;

namespace TestSupport {

Ran runProgram(std::vector<std::string> arguments, const RunOptions& options) {
  // These pointers refer to the by-value arguments, which must not change before the spawn.
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = options.environment.value_or(std::vector<std::string>{});
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  std::optional<TempDir> outputs;
  if (options.capture) outputs.emplace();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File actions run in the order they are added. The folder change comes last, so a relative
  // input path is resolved against our folder, not against options.folder.
  posix_spawn_file_actions_addopen(&actions, 0, options.input.empty() ? "/dev/null" : options.input.c_str(),
                                   O_RDONLY, 0);
  if (outputs) {
    posix_spawn_file_actions_addopen(&actions, 1, (*outputs / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (*outputs / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  if (!options.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.folder.c_str());

  Ran ran;
  pid_t child = 0;
  // An environment that is given but empty starts the program with no variables at all, while an
  // absent one passes ours on.
  char** env = options.environment ? envp.data() : environ;
  if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), env) == 0) {
    int status = 0;
    // A program ended by a signal keeps the status -1.
    if (waitpid(child, &status, 0) == child && WIFEXITED(status)) ran.status = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  if (outputs) {
    ran.out = readFile(*outputs / "out");
    ran.err = readFile(*outputs / "err");
  }
  return ran;
}

}  // namespace TestSupport
