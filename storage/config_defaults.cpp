#include "storage/config_defaults.h"

#include <sys/stat.h>

#include <array>
#include <atomic>

namespace ConfigDefaults {

namespace {

#ifdef __APPLE__
constexpr const char* kPreferredTerminal = "/Applications/Ghostty.app";
constexpr std::array<const char*, 0> kUsualTerminals{};
constexpr const char* kFallbackTerminal = "/System/Applications/Utilities/Terminal.app";
constexpr std::array kEditors{"/Applications/Sublime Text.app", "/Applications/Xcode.app"};
#else
constexpr const char* kPreferredTerminal = "/usr/share/applications/com.mitchellh.ghostty.desktop";
// The desktops' usual terminals: GNOME Console, GNOME Terminal, Konsole, Xfce Terminal.
constexpr std::array kUsualTerminals{
    "/usr/share/applications/org.gnome.Console.desktop",
    "/usr/share/applications/org.gnome.Terminal.desktop",
    "/usr/share/applications/org.kde.konsole.desktop",
    "/usr/share/applications/xfce4-terminal.desktop",
};
constexpr const char* kFallbackTerminal = "/usr/bin/x-terminal-emulator";
// Sublime Text, Visual Studio Code, GNOME Text Editor, Kate.
constexpr std::array kEditors{
    "/usr/share/applications/sublime_text.desktop",
    "/usr/share/applications/code.desktop",
    "/usr/share/applications/org.gnome.TextEditor.desktop",
    "/usr/share/applications/org.kde.kate.desktop",
};
#endif

std::atomic<std::uint64_t> made{0};

}  // namespace

Applications pick(const std::function<bool(const std::string&)>& exists) {
  Applications result;
  result.terminal = kFallbackTerminal;
  if (exists(kPreferredTerminal)) {
    result.terminal = kPreferredTerminal;
  } else {
    for (const char* candidate : kUsualTerminals) {
      if (exists(candidate)) {
        result.terminal = candidate;
        break;
      }
    }
  }
  for (const char* editor : kEditors)
    if (exists(editor)) result.editors.emplace_back(editor);
  return result;
}

std::uint64_t recordsMade() { return made.load(std::memory_order_relaxed); }

Applications installed() {
  made.fetch_add(1, std::memory_order_relaxed);
  return pick([](const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
  });
}

}  // namespace ConfigDefaults
