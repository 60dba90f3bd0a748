/*
 * Turns the words after the program name into one Arguments value, and holds the usage texts.
 * parseArguments picks the verb, reads options and positional words in a single pass and then
 * checks how they combine. Only after that does it fetch a path list from the input and work out
 * the selection, kind and target. Mistakes in the words are thrown as UsageError; a request for
 * help returns before the combinations are checked.
 */
#include "hosts/cli/arguments.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "actions/url_path.h"
#include "hosts/cli/path_list.h"

namespace {

// Matched exactly, case included. The names are written out again in the --kind message and in
// helpText, so a new kind has to be added there too.
const std::map<std::string, MenuKind> kinds = {{"items", MenuKind::items},
                                               {"container", MenuKind::container},
                                               {"sidebar", MenuKind::sidebar},
                                               {"toolbar", MenuKind::toolbar}};

// The file managers whose modules start `tandrel run`.
const std::vector<std::string> hosts = {"nautilus", "nemo", "caja", "thunar", "dolphin"};

}  // namespace

std::filesystem::path normalisedPath(const std::filesystem::path& path, const std::filesystem::path& currentFolder) {
  // Made once when it already is what it would become, as every path a file manager passes is.
  if (Actions::isStandardised(path.native())) return path;
  // With /home/me as the current folder, "sub/../a.txt" becomes /home/me/a.txt. This is done on
  // the text alone: the path need not exist, and if sub is a symbolic link its target plays no
  // part. The result is absolute only if currentFolder is.
  std::filesystem::path absolute = path.is_absolute() ? path : currentFolder / path;
  // lexically_normal keeps a trailing slash, and the parent_path of "/a/b/" is "/a/b", not "/a",
  // which would give the wrong target below. The loop therefore strips it, but leaves the root "/"
  // whole.
  std::string text = absolute.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// inputList may be an empty function when the caller has no list to offer. It is called at most
// once, after the checks on the words, so a mistyped command does not use up the input first. A
// PathListError from countPaths passes through to the caller.
Arguments parseArguments(const std::vector<std::string>& words, const std::filesystem::path& currentFolder,
                         const std::function<std::string()>& inputList) {
  Arguments arguments;
  // What follows a leading help word is not looked at, so "help run" gives the same result as
  // "help".
  if (words.empty() || words[0] == "--help" || words[0] == "-h" || words[0] == "help") return arguments;

  const std::string& verb = words[0];
  if (verb == "version" || verb == "--version") {
    arguments.verb = Arguments::Verb::version;
    if (words.size() > 1 && (words[1] == "--help" || words[1] == "-h")) arguments.help = true;
    else if (words.size() > 1) throw UsageError(verb + " takes no arguments");
    return arguments;
  }
  if (verb == "menu")
    arguments.verb = Arguments::Verb::menu;
  else if (verb == "run")
    arguments.verb = Arguments::Verb::run;
  else if (verb == "config")
    arguments.verb = Arguments::Verb::config;
  else
    throw UsageError("unknown command \"" + verb + "\"");

  // Kept optional because the defaults depend on whether there is a selection, which is known only
  // after the last word and the path list have been read.
  std::optional<MenuKind> kind;
  std::optional<std::filesystem::path> target;
  std::vector<std::string> positional;
  bool optionsEnded = false;
  bool pathsFromInput = false;
  std::optional<size_t> pathCount;
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string& word = words[i];
    // Takes the next word as the option's value and moves the loop past it. The value is taken
    // even if it starts with a dash, so "--target --json" names a folder called "--json". The
    // reference word still points at the option, which keeps the message right.
    const auto value = [&]() -> const std::string& {
      if (i + 1 >= words.size()) throw UsageError(word + " needs a value");
      return words[++i];
    };
    // A lone "-" and an empty word count as positional, as does everything after "--"; that is how
    // a file whose name starts with a dash can be passed.
    if (optionsEnded || word.empty() || word[0] != '-' || word == "-") {
      positional.push_back(word);
    } else if (word == "--") {
      optionsEnded = true;
    } else if (word == "--help" || word == "-h") {
      // The loop goes on, so an unknown option after --help is still an error.
      arguments.help = true;
    } else if (arguments.verb == Arguments::Verb::config) {
      // This branch comes before the menu and run options, so config refuses --kind and --target
      // as unknown. A setting's value that starts with a dash needs "--" before it.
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
    } else if (word == "--titles" && arguments.verb == Arguments::Verb::menu) {
      arguments.titles = true;
    } else if (word == "--print" && arguments.verb == Arguments::Verb::run) {
      arguments.print = true;
    } else if (word == "--seen" && arguments.verb == Arguments::Verb::run) {
      arguments.seen = value();
    } else if (word == "--host" && arguments.verb == Arguments::Verb::run) {
      arguments.host = value();
      if (std::find(hosts.begin(), hosts.end(), arguments.host) == hosts.end())
        throw UsageError("--host takes nautilus, nemo, caja, thunar or dolphin");
    } else if (word == "--paths-from" && arguments.verb == Arguments::Verb::run) {
      if (value() != "-") throw UsageError("--paths-from takes - (standard input)");
      pathsFromInput = true;
    } else if (word == "--path-count" && arguments.verb == Arguments::Verb::run) {
      const std::string& text = value();
      size_t count = 0;
      // from_chars stops quietly at the first character that is not a digit: "12x" gives 12
      // without an error, and only the comparison of end with the end of the text refuses it. An
      // empty text, a minus sign and a number too large for size_t are reported through error.
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
      if (error != std::errc() || end != text.data() + text.size()) throw UsageError("--path-count takes a number");
      pathCount = count;
    } else {
      throw UsageError("unknown option " + word);
    }
  }
  // Returned before the checks below, so "run --help" works without naming an item.
  if (arguments.help) return arguments;
  if (arguments.json && arguments.titles) throw UsageError("--json and --titles exclude each other");

  if (arguments.verb == Arguments::Verb::config) {
    arguments.configWords = positional;
    return arguments;
  }
  if (arguments.verb == Arguments::Verb::run) {
    if (positional.empty()) throw UsageError("run needs a menu item: a title path or ACTION:TAG");
    // The first positional word is the item wherever it stands among the options; the rest are
    // paths. It is removed so that it does not end up in the selection.
    arguments.item = positional.front();
    positional.erase(positional.begin());
  }
  // Checked after the loop so that the two options may come in either order.
  if (pathCount && !pathsFromInput) throw UsageError("--path-count goes with --paths-from -");
  std::string listed;
  size_t listedCount = 0;
  if (pathsFromInput) {
    if (!inputList) throw UsageError("--paths-from cannot be used here");
    listed = inputList();
    // Checks the whole list before any path is made from it. The count is also the number of paths
    // forEachPath will hand out, so the reserve below is large enough for all of them.
    listedCount = countPaths(listed, pathCount);
  }
  // Each path is made once, in place in the selection: a long list must not be held twice.
  arguments.selection.reserve(positional.size() + listedCount);
  // Paths from the command line come before those from the list, so the first of them, if there is
  // one, decides the default target.
  for (const auto& path : positional) arguments.selection.push_back(normalisedPath(path, currentFolder));
  // The text is tested before a path is built: calling normalisedPath directly would make a
  // temporary path from the view and then copy it on return.
  forEachPath(listed, [&](std::string_view path) {
    arguments.selection.push_back(Actions::isStandardised(path) ? std::filesystem::path(std::string(path))
                                                                : normalisedPath(path, currentFolder));
  });
  // Swapping with an empty string frees the buffer, where clear() would usually keep its capacity.
  std::string().swap(listed);

  // With a selection the menu is the items menu of the folder that holds the first item;
  // without one, the menu of the current folder.
  arguments.kind = kind.value_or(arguments.selection.empty() ? MenuKind::container : MenuKind::items);
  // The target is chosen independently of the kind: "--kind container" with /home/me/a.txt
  // selected still gets /home/me. An explicit --target wins over the selection.
  if (target)
    arguments.target = *target;
  else if (!arguments.selection.empty())
    arguments.target = arguments.selection.front().parent_path();
  else
    arguments.target = normalisedPath(currentFolder, currentFolder);
  return arguments;
}

// The texts are for people and also state the parser's rules, so a change to an option or default
// in parseArguments has to be made here as well.
std::string helpText(Arguments::Verb verb) {
  // The manual page (doc/tandrel.1.scd) carries these usage lines word for word.
  switch (verb) {
    case Arguments::Verb::menu:
      return "usage: tandrel menu [--kind items|container|sidebar|toolbar] [--target DIR] [--json | --titles] [--] [PATH...]\n"
             "\n"
             "Prints the right-click menu that a file manager would show.\n"
             "PATHs are the selected items. With PATHs the kind is items and the target the folder\n"
             "holding the first PATH; without them, container and the current folder.\n"
             "  --kind KIND   the menu of selected items, a folder's empty space, a sidebar item or the toolbar\n"
             "  --target DIR  the folder the menu is for\n"
             "  --json        print the menu as JSON (null when there is no menu)\n"
             "  --titles      print the title path of every item, one a line, as run takes it\n"
             "                (a submenu's ends in /)\n";
    case Arguments::Verb::run:
      return "usage: tandrel run ITEM [--kind items|container|sidebar|toolbar] [--target DIR] [--print] [--seen TITLE] [--host NAME] [--paths-from - [--path-count N]] [--] [PATH...]\n"
             "\n"
             "Runs one menu item and waits until all the work it started has ended.\n"
             "ITEM is a path of titles, such as '图片/缩小到 50%', or ACTION:TAG, such as imageAction:14011.\n"
             "  --kind, --target  as for menu\n"
             "  --print           write clipboard text to standard output instead of the clipboard\n"
             "  --seen TITLE      with ACTION:TAG, the item's title in the menu shown: a template or\n"
             "                    editor no longer at that place in the menu is refused\n"
             "  --host NAME       the file manager that runs the item: nautilus, nemo, caja, thunar or\n"
             "                    dolphin (a new file is then shown only where that file manager can)\n"
             "  --paths-from -    also read PATHs from standard input, each ended by a NUL byte\n"
             "  --path-count N    with --paths-from -, the number of paths the list holds: a list\n"
             "                    with fewer (its writer gave up part way) or more runs nothing\n"
             "Exit status: 0 on success, 1 when an error was reported or the desktop's stop was\n"
             "used, 2 for a usage error, 130 or 143 when stopped by SIGINT or SIGTERM.\n"
             "\n"
             "Environment: TDL_OMBRIX_TIMEOUT_MS  how long a send to Ombrix may take, in milliseconds\n"
             "             (default 120000).\n";
    case Arguments::Verb::config:
      return "usage: tandrel config [show | path | set [--force] KEY VALUE]\n"
             "\n"
             "  show            print the settings in effect (the default)\n"
             "  path            print where the settings file is\n"
             "  set KEY VALUE   change one setting: a show… switch to true or false, terminal to an\n"
             "                  application path, editors to a JSON array of application paths\n"
             "  --force         set even when the settings file cannot be read (it is then written\n"
             "                  anew from the defaults, and whatever else it held is lost)\n";
    case Arguments::Verb::version:
      return "usage: tandrel version\n"
             "\n"
             "Prints the version of Tandrel (as does 'tandrel --version').\n";
    // Leaves the switch for the general text at the end, which lists the commands.
    case Arguments::Verb::help:
      break;
  }
  return "usage: tandrel <command> [options]\n"
         "\n"
         "Tandrel's right-click toolbox from the command line.\n"
         "  menu      print the menu for a selection or a folder\n"
         "  run       run one menu item\n"
         "  config    show or change the settings\n"
         "  version   print the version (also --version)\n"
         "  help      print this text (also --help)\n"
         "\n"
         "Exit status: 0 on success, 1 when an error was reported, 2 for a usage error.\n"
         "Files: config.json, Templates/, cut.json and tdl.log in $TDL_HOME when it is set, else in\n"
         "$XDG_CONFIG_HOME/tandrel, else in ~/.config/tandrel.\n"
         "\n"
         "Run 'tandrel <command> --help' for the options of a command, 'man tandrel' for more.\n";
}
