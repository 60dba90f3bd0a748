#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "extension/menu.h"

// The command line of `tandrel`, parsed. Usage errors throw UsageError.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Arguments {
  enum class Verb { help, menu, run, config, version };
  Verb verb = Verb::help;
  bool help = false;  // --help given for the verb

  // menu and run
  MenuKind kind = MenuKind::items;
  std::filesystem::path target;
  std::vector<std::filesystem::path> selection;
  bool json = false;
  bool titles = false;  // menu: title paths, one a line, as run takes them
  bool print = false;
  std::string item;  // run: a title path or ACTION:TAG
  std::optional<std::string> seen;  // run: the title the chosen item had in the menu shown
  std::string host;  // run: the file manager that started it ("nemo", …); empty from a command line

  // config
  std::vector<std::string> configWords;  // e.g. {"set", "showOmbrix", "false"}
  bool force = false;                    // set: even over a settings file that cannot be read
};

// `inputList` gives the bytes of `run --paths-from -` (see path_list.h); it is called only when
// that is given.
Arguments parseArguments(const std::vector<std::string>& words, const std::filesystem::path& currentFolder,
                         const std::function<std::string()>& inputList = {});

// Absolute, with "." and ".." resolved lexically and no trailing "/" (except for "/").
std::filesystem::path normalisedPath(const std::filesystem::path& path, const std::filesystem::path& currentFolder);

// The --help text of a verb (or the overview for Verb::help).
std::string helpText(Arguments::Verb verb);
