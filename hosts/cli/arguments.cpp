#include "hosts/cli/arguments.h"

#include <map>

namespace {

const std::map<std::string, int> kinds = {{"items", 0}, {"container", 1}, {"sidebar", 2}, {"toolbar", 3}};

}  // namespace

std::filesystem::path normalisedPath(const std::filesystem::path& path, const std::filesystem::path& currentFolder) {
  std::filesystem::path absolute = path.is_absolute() ? path : currentFolder / path;
  std::string text = absolute.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

Arguments parseArguments(const std::vector<std::string>& words, const std::filesystem::path& currentFolder) {
  Arguments arguments;
  if (words.empty() || words[0] == "--help" || words[0] == "-h" || words[0] == "help") return arguments;

  const std::string& verb = words[0];
  if (verb == "menu")
    arguments.verb = Arguments::Verb::menu;
  else if (verb == "run")
    arguments.verb = Arguments::Verb::run;
  else if (verb == "config")
    arguments.verb = Arguments::Verb::config;
  else
    throw UsageError("unknown command \"" + verb + "\"");

  std::optional<int> kind;
  std::optional<std::filesystem::path> target;
  std::vector<std::string> positional;
  bool optionsEnded = false;
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string& word = words[i];
    const auto value = [&]() -> const std::string& {
      if (i + 1 >= words.size()) throw UsageError(word + " needs a value");
      return words[++i];
    };
    if (optionsEnded || word.empty() || word[0] != '-' || word == "-") {
      positional.push_back(word);
    } else if (word == "--") {
      optionsEnded = true;
    } else if (word == "--help" || word == "-h") {
      arguments.help = true;
    } else if (arguments.verb == Arguments::Verb::config) {
      if (word != "--force") throw UsageError("unknown option " + word);
      arguments.force = true;
    } else if (word == "--kind") {
      const auto found = kinds.find(value());
      if (found == kinds.end()) throw UsageError("--kind takes items, container, sidebar or toolbar");
      kind = found->second;
    } else if (word == "--target") {
      target = normalisedPath(value(), currentFolder);
    } else if (word == "--json" && arguments.verb == Arguments::Verb::menu) {
      arguments.json = true;
    } else if (word == "--print" && arguments.verb == Arguments::Verb::run) {
      arguments.print = true;
    } else {
      throw UsageError("unknown option " + word);
    }
  }
  if (arguments.help) return arguments;

  if (arguments.verb == Arguments::Verb::config) {
    arguments.configWords = positional;
    return arguments;
  }
  if (arguments.verb == Arguments::Verb::run) {
    if (positional.empty()) throw UsageError("run needs a menu item: a title path or ACTION:TAG");
    arguments.item = positional.front();
    positional.erase(positional.begin());
  }
  for (const auto& path : positional) arguments.selection.push_back(normalisedPath(path, currentFolder));

  // With a selection the menu is the items menu of the folder that holds the first item;
  // without one, the menu of the current folder.
  arguments.kind = kind.value_or(arguments.selection.empty() ? 1 : 0);
  if (target)
    arguments.target = *target;
  else if (!arguments.selection.empty())
    arguments.target = arguments.selection.front().parent_path();
  else
    arguments.target = normalisedPath(currentFolder, currentFolder);
  return arguments;
}

std::string helpText(Arguments::Verb verb) {
  switch (verb) {
    case Arguments::Verb::menu:
      return "usage: tandrel menu [--kind items|container|sidebar|toolbar] [--target DIR] [--json] [--] [PATH...]\n"
             "\n"
             "Prints the right-click menu that a file manager would show.\n"
             "PATHs are the selected items. With PATHs the kind is items and the target the folder\n"
             "holding the first PATH; without them, container and the current folder.\n"
             "  --json   print the menu as JSON (null when there is no menu)\n";
    case Arguments::Verb::run:
      return "usage: tandrel run ITEM [--kind items|container|sidebar|toolbar] [--target DIR] [--print] [--] [PATH...]\n"
             "\n"
             "Runs one menu item and waits until all the work it started has ended.\n"
             "ITEM is a path of titles, such as '图片/缩小到 50%', or ACTION:TAG, such as imageAction:14011.\n"
             "  --print  write clipboard text to standard output instead of the clipboard\n"
             "Exit status: 0 on success, 1 when an error was reported, 2 for a usage error.\n";
    case Arguments::Verb::config:
      return "usage: tandrel config [show | path | set [--force] KEY VALUE]\n"
             "\n"
             "  show            print the settings in effect (the default)\n"
             "  path            print where the settings file is\n"
             "  set KEY VALUE   change one setting: a show… switch to true or false, terminal to an\n"
             "                  application path, editors to a JSON array of application paths\n"
             "  --force         set even when the settings file cannot be read (it is then written\n"
             "                  anew from the defaults, and whatever else it held is lost)\n";
    case Arguments::Verb::help:
      break;
  }
  return "usage: tandrel <command> [options]\n"
         "\n"
         "Tandrel's right-click toolbox from the command line.\n"
         "  menu     print the menu for a selection or a folder\n"
         "  run      run one menu item\n"
         "  config   show or change the settings\n"
         "\n"
         "Run 'tandrel <command> --help' for the options of a command.\n";
}
