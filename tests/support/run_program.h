#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace TestSupport {

struct RunOptions {
  std::optional<std::vector<std::string>> environment;  // none: this process's
  std::filesystem::path folder;                         // working folder; empty: ours
  bool capture = false;  // standard output and error kept in Ran, else shared with ours
  std::filesystem::path input;  // a file given as standard input; empty: /dev/null
};

// Output kept; this process's environment and working folder.
inline const RunOptions captured{std::nullopt, {}, true, {}};

struct Ran {
  int status = -1;  // the exit status; -1 when it could not start or did not exit
  std::string out, err;
};

// Runs a program from an argument vector (arguments[0] is looked up in PATH when it holds no
// "/"), and waits for it.
Ran runProgram(std::vector<std::string> arguments, const RunOptions& options = {});

}  // namespace TestSupport
