#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Platform::Linux {

// Other programs are always started from an argument vector, never through a shell, and by their
// absolute path: a name without a slash is looked up here in the absolute folders of PATH (see
// findProgram), never by the child, which may already be in the folder the user clicked, where an
// empty or relative PATH element would find a program of that folder. A relative path with a slash
// is not started. A `timeout` in front gets the program it runs resolved the same way.

// The absolute path `program` is started from; none when it cannot be, with `why` in words.
std::optional<std::string> absoluteProgram(const std::string& program, std::string& why);

// Why a start failed when its arguments did not fit the system's limit for one program (E2BIG).
std::string tooManyArguments();

// Starts a program that lives on by itself: in a session of its own, so that neither a closed
// terminal nor the end of this process takes it down, and not a child of ours, so nothing is
// left to reap. `workingDirectory` empty keeps ours. `silent` sends its output to /dev/null.
// Returns why it could not be started: a program not found, or GLib's description.
std::optional<std::string> startDetached(const std::vector<std::string>& argv,
                                         const std::filesystem::path& workingDirectory = {},
                                         bool silent = false);

// As startDetached, with `input` fed to the program's standard input from a thread of ours, so
// the caller never waits for the program to read. The thread gives up after `limit` and closes
// its end; a program that ends early only makes it stop. If the thread cannot be made the
// program is still started, with an empty standard input, and the reason is returned.
std::optional<std::string> startDetachedWithInput(const std::vector<std::string>& argv, std::string input,
                                                  std::chrono::milliseconds limit);

enum class RunOutcome { exited, notStarted, failed, timedOut };

// What a program that ran said about itself: its exit status when it exited, and the start of
// what it wrote to standard error before it did.
struct RunReport {
  int exitStatus = -1;
  std::string errors;
};

// Runs a program with `input` on its standard input and its output discarded, and waits for it
// to exit, at most `limit` (then it is killed). `exited` means it exited with status 0,
// `failed` with another status or a signal. With `report`, its standard error is kept there
// instead of discarded (only what came before it exited; a copy it leaves behind may go on
// writing there without harm).
RunOutcome runWithInput(const std::vector<std::string>& argv, const std::string& input,
                        std::chrono::milliseconds limit, RunReport* report = nullptr);

}  // namespace Platform::Linux
