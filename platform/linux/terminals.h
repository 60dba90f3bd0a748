#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace Platform::Linux {

// Terminals that a settings file may name by their executable.
inline constexpr std::string_view knownTerminals[] = {
    "gnome-terminal", "kgx", "gnome-console", "ptyxis", "konsole", "xfce4-terminal", "ghostty",
    "x-terminal-emulator", "xterm", "uxterm", "alacritty", "kitty", "foot", "footclient", "tilix",
    "wezterm", "terminator", "mate-terminal", "lxterminal", "qterminal", "terminology", "sakura",
    "urxvt", "rxvt", "st", "deepin-terminal"};

inline bool namesTerminal(const std::filesystem::path& program) {
  const std::string name = program.filename().string();
  for (auto terminal : knownTerminals)
    if (name == terminal) return true;
  return false;
}

// A terminal given exactly one folder is started in that folder, with no argument.
inline std::optional<std::filesystem::path> terminalFolder(const std::vector<std::string>& items) {
  std::error_code ignored;
  if (items.size() == 1 && std::filesystem::is_directory(items.front(), ignored)) return items.front();
  return std::nullopt;
}

}  // namespace Platform::Linux
