/*
 * Chooses the default terminal and editors from fixed per-platform tables and a lookup that says
 * what is installed. installed() reads the session's desktop names and hands them with a
 * disk-probing lookup to pick(), which gets the matching table row from desktopOf() and builds two
 * candidate lists in order of preference. The first terminal found wins, while every editor found
 * is kept in list order. pick() itself touches neither the environment nor the disk, so its result
 * depends only on its arguments and the tables.
 */
#include "storage/config_defaults.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <strings.h>
#include <vector>

#ifndef __APPLE__
#include "storage/application_folders.h"
#include "platform/installed_application.h"
#include "platform/linux/entry_program.h"
#endif

namespace ConfigDefaults {

namespace {

// A desktop and the applications it comes with, its own first.
struct DesktopApps {
  const char* desktop;  // as XDG_CURRENT_DESKTOP names it
  std::vector<const char*> terminals;
  std::vector<const char*> editors;
};

#ifdef __APPLE__
constexpr const char* kPreferredTerminal = "/Applications/Ghostty.app";
// The empty tables let pick() run unchanged here: no desktop ever matches, so the only terminal
// looked up is kPreferredTerminal, and the only editors are the preferred ones.
const std::vector<DesktopApps> kDesktops;
const std::vector<const char*> kSystemTerminals;
const std::vector<const char*> kUsualTerminals;
constexpr const char* kFallbackTerminal = "/System/Applications/Utilities/Terminal.app";
const std::vector<const char*> kPreferredEditors{"/Applications/Sublime Text.app", "/Applications/Xcode.app"};
const std::vector<const char*> kUsualEditors;
#else
constexpr const char* kPreferredTerminal = "com.mitchellh.ghostty.desktop";

constexpr const char* kConsole = "org.gnome.Console.desktop";
constexpr const char* kGnomeTerminal = "org.gnome.Terminal.desktop";
constexpr const char* kKonsole = "org.kde.konsole.desktop";
constexpr const char* kXfceTerminal = "xfce4-terminal.desktop";
constexpr const char* kMateTerminal = "mate-terminal.desktop";

constexpr const char* kTextEditor = "org.gnome.TextEditor.desktop";
constexpr const char* kGedit = "org.gnome.gedit.desktop";
constexpr const char* kKate = "org.kde.kate.desktop";
constexpr const char* kKWrite = "org.kde.kwrite.desktop";
constexpr const char* kMousepad = "org.xfce.mousepad.desktop";
constexpr const char* kPluma = "pluma.desktop";
constexpr const char* kXed = "org.x.editor.desktop";

// Names are compared whole, so "X-Cinnamon" and "Cinnamon" each need a row.
const std::vector<DesktopApps> kDesktops{
    {"GNOME", {kConsole, kGnomeTerminal}, {kTextEditor, kGedit}},
    {"KDE", {kKonsole}, {kKate, kKWrite}},
    {"XFCE", {kXfceTerminal}, {kMousepad}},
    {"MATE", {kMateTerminal}, {kPluma}},
    {"X-Cinnamon", {kGnomeTerminal}, {kXed}},
    {"Cinnamon", {kGnomeTerminal}, {kXed}},
};
// Debian's choice of terminal, which the administrator sets.
const std::vector<const char*> kSystemTerminals{"x-terminal-emulator"};
// Without the system's choice, the first usual one installed.
const std::vector<const char*> kUsualTerminals{kConsole, kGnomeTerminal, kKonsole, kXfceTerminal, kMateTerminal};
constexpr const char* kFallbackTerminal = "/usr/bin/x-terminal-emulator";
// Editors a user installs on purpose come first; then the session's own, then the others known.
const std::vector<const char*> kPreferredEditors{"sublime_text.desktop", "code.desktop"};
const std::vector<const char*> kUsualEditors{kTextEditor, kGedit, kKate, kKWrite, kMousepad, kPluma, kXed};
#endif

// Tries the names from left to right: "ubuntu:GNOME" finds no row for "ubuntu", drops those seven
// characters with the colon, then matches "GNOME". An empty list gives one empty name, which
// matches nothing, and so nullptr. The result points into kDesktops and is not the caller's to
// free.
const DesktopApps* desktopOf(std::string_view currentDesktop) {
  while (true) {
    const std::size_t end = currentDesktop.find(':');
    // Copied because strcasecmp needs a terminating NUL, which a piece of a string_view lacks.
    const std::string name(currentDesktop.substr(0, end));
    for (const DesktopApps& desktop : kDesktops)
      if (::strcasecmp(name.c_str(), desktop.desktop) == 0) return &desktop;
    if (end == std::string_view::npos) return nullptr;
    currentDesktop.remove_prefix(end + 1);
  }
}

}  // namespace

Applications pick(std::string_view currentDesktop, const Lookup& installed) {
  const DesktopApps* desktop = desktopOf(currentDesktop);
  std::vector<const char*> terminals{kPreferredTerminal};
  std::vector<const char*> editors = kPreferredEditors;
  if (desktop != nullptr) {
    terminals.insert(terminals.end(), desktop->terminals.begin(), desktop->terminals.end());
    editors.insert(editors.end(), desktop->editors.begin(), desktop->editors.end());
  }
  // A terminal may now be listed twice, which costs at most a second lookup, as the search stops
  // at the first hit.
  terminals.insert(terminals.end(), kSystemTerminals.begin(), kSystemTerminals.end());
  terminals.insert(terminals.end(), kUsualTerminals.begin(), kUsualTerminals.end());
  // Every editor found is kept, so a repeat here would show up twice in the result. Under GNOME,
  // kTextEditor and kGedit are already listed and only the other five are added.
  for (const char* editor : kUsualEditors)
    if (std::find(editors.begin(), editors.end(), editor) == editors.end()) editors.push_back(editor);

  Applications result;
  // Not looked up: it stands when no candidate is found, whereas editors may end up empty.
  result.terminal = kFallbackTerminal;
  for (const char* terminal : terminals) {
    if (auto path = installed(terminal)) {
      result.terminal = std::move(*path);
      break;
    }
  }
  for (const char* editor : editors)
    if (auto path = installed(editor)) result.editors.push_back(std::move(*path));
  return result;
}

Applications installed() {
  const char* currentDesktop = std::getenv("XDG_CURRENT_DESKTOP");
  // A string_view cannot be made from a null pointer, so an unset variable becomes the empty list.
  return pick(currentDesktop != nullptr ? currentDesktop : "", [](const std::string& name) -> std::optional<std::string> {
#ifdef __APPLE__
    struct stat info {};
    if (::stat(name.c_str(), &info) == 0) return name;
    return std::nullopt;
#else
    // Table names without the suffix, such as "x-terminal-emulator", are programs rather than
    // desktop entries.
    if (!name.ends_with(".desktop")) return Platform::Linux::findProgram(name);
    auto entry = Paths::findDesktopEntry(name);
    if (entry && Platform::applicationInstalled(entry->string())) return entry->string();
    return std::nullopt;
#endif
  });
}

}  // namespace ConfigDefaults
