// `tandrel`: plays the file manager's part. It builds the menu a file manager would show, or
// runs one of its items, and returns only when every piece of work the item started has ended.

#include <locale.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "actions/failure.h"
#include "extension/action_text.h"
#include "extension/finder_sync.h"
#include "extension/tags.h"
#include "hosts/cli/arguments.h"
#include "hosts/cli/command_desktop.h"
#include "hosts/cli/config_command.h"
#include "hosts/cli/menu_output.h"
#include "hosts/cli/path_list.h"
#include "platform/escape_controls.h"
#include "platform/linux/alert.h"
#include "platform/linux/stop_signals.h"
#include "platform/translation.h"
#include "storage/log.h"

namespace {

constexpr int usageStatus = 2;

int runMenu(const Arguments& arguments) {
  CommandDesktop desktop(arguments.selection, arguments.target, CommandDesktop::Output::clipboard);
  FinderSync extension(desktop.seam());
  const auto menu = extension.menu(arguments.kind);
  std::cout << (arguments.json ? menuJSON(menu) : arguments.titles ? menuTitles(menu) : menuText(menu));
  desktop.waitUntilIdle();
  Log::flush();
  return 0;
}

// The status of a run that ended: a stop is never success, so `tandrel run … && rm …` can tell.
int runStatus(const CommandDesktop& desktop) {
  if (const int signal = Platform::Linux::stopSignal()) return 128 + signal;  // as the shell shows a signal
  if (desktop.stopped()) return 1;
  return desktop.reports() > 0 ? 1 : 0;
}

// Takes the selection: a long one is held once, by the desktop.
int runItem(Arguments& arguments) {
  CommandDesktop desktop(std::move(arguments.selection), arguments.target,
                         arguments.print ? CommandDesktop::Output::print : CommandDesktop::Output::clipboard,
                         arguments.host);
  FinderSync extension(desktop.seam());
  // A stop in the terminal ends the work cleanly, as the desktop's stop does.
  Platform::Linux::stopOnSignals();

  MenuItem sender;
  std::optional<Menu> menu;  // keeps the chosen item alive while its action runs
  const MenuItem* chosen = nullptr;
  if (const auto parts = ActionText::split(arguments.item)) {
    // As a file manager does with an item it showed earlier: only the tag travels.
    const auto action = ActionText::named(parts->selector);
    if (!action) throw UsageError("unknown action \"" + parts->selector + "\"");
    sender.action = *action;
    sender.tag = parts->tag;
    chosen = &sender;
    if (arguments.seen && Tags::namesListPosition(sender.action)) {
      // The tag is a place in a list read again now: refuse when the item there is not the one the
      // user chose, rather than make another file or open another editor.
      menu = extension.menu(arguments.kind);
      const MenuItem* now = menu ? findByTag(*menu, sender.action, sender.tag) : nullptr;
      if (now == nullptr || now->title != *arguments.seen) {
        extension.report(Actions::Failure(
            Tr::format(Tr::tr("菜单已经变了：“%s”不在原来的位置，什么也没做。请重新打开菜单。"), {*arguments.seen})));
        desktop.waitUntilIdle();
        Log::flush();
        return 1;
      }
    }
  } else {
    if (arguments.seen) throw UsageError("--seen goes with ACTION:TAG");
    menu = extension.menu(arguments.kind);
    chosen = menu ? findByTitles(*menu, arguments.item) : nullptr;
    if (chosen == nullptr) {
      // A path of titles in Simplified Chinese names the same item in every language.
      Tr::Untranslated source;
      menu = extension.menu(arguments.kind);
      chosen = menu ? findByTitles(*menu, arguments.item) : nullptr;
    }
    if (chosen == nullptr || chosen->action == Action::none)
      throw UsageError("no menu item \"" + arguments.item + "\" here; 'tandrel menu' lists them");
  }
  extension.perform(chosen->action, chosen);

  desktop.waitUntilIdle();
  Log::flush();
  return runStatus(desktop);
}

}  // namespace

int main(int argc, char** argv) {
  // Messages in the user's language and character set; numbers, and so JSON, stay as C writes them.
  setlocale(LC_MESSAGES, "");
  setlocale(LC_CTYPE, "");
  // <prefix>/bin/tandrel reads <prefix>/share/locale, which the build tree lays out the same way.
  std::error_code noProgram;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", noProgram);
  if (!noProgram) Tr::useLocaleFolder((program.parent_path().parent_path() / "share" / "locale").string());
  // Every verb waits for its log lines before it returns, so a writer thread would only add its start.
  Log::writeOnCallingThread();
  std::vector<std::string> words(argv + 1, argv + argc);
  try {
    Arguments arguments =
        parseArguments(words, std::filesystem::current_path(), [] { return readPathList(STDIN_FILENO); });
    if (arguments.verb == Arguments::Verb::help || arguments.help) {
      std::cout << helpText(arguments.verb);
      return arguments.help ? 0 : (words.empty() ? usageStatus : 0);
    }
    switch (arguments.verb) {
      case Arguments::Verb::version: std::cout << "tandrel " TANDREL_VERSION "\n"; return 0;
      case Arguments::Verb::menu: return runMenu(arguments);
      case Arguments::Verb::run: return runItem(arguments);
      case Arguments::Verb::config: return runConfigCommand(arguments.configWords, arguments.force);
      case Arguments::Verb::help: break;
    }
  } catch (const UsageError& error) {
    std::cerr << "tandrel: " << Platform::escapeControls(error.what()) << "\n" << "Run 'tandrel --help' for usage.\n";
    return usageStatus;
  } catch (const PathListError& error) {
    // A file manager started this with a long selection; its user sees only the notification.
    Platform::Linux::Alert().show("Tandrel", error.what());
    return 1;
  } catch (const std::filesystem::filesystem_error& error) {
    std::cerr << "tandrel: " << Platform::escapeControls(error.what()) << "\n";
    return 1;
  }
  return 0;
}
