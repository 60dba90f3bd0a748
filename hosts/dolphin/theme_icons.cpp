#include "hosts/dolphin/theme_icons.h"

#include <utility>

namespace DolphinHost {

const char* themeIconName(std::string_view symbol) {
  // Names from the freedesktop icon naming specification where it has one, else names that
  // Breeze, Adwaita and most other themes carry.
  static constexpr std::pair<std::string_view, const char*> names[] = {
      {"doc.badge.plus", "document-new"},
      {"doc", "text-x-generic"},
      {"terminal", "utilities-terminal"},
      {"arrow.up.forward.app", "document-open"},
      {"doc.on.clipboard", "edit-copy"},
      {"folder", "folder"},
      {"house", "user-home"},
      {"textformat", "insert-text"},
      {"photo", "image-x-generic"},
      {"arrow.triangle.2.circlepath", "view-refresh"},
      {"arrow.down.right.and.arrow.up.left", "zoom-out"},
      {"square.stack.3d.up", "document-export"},
      {"app.dashed", "application-x-executable"},
      {"ruler", "measure"},
      {"number", "format-text-code"},
      {"link", "insert-link"},
      {"tray.and.arrow.down", "document-send"},
      {"scissors", "edit-cut"},
      {"arrow.down.doc", "edit-paste"},
  };
  for (const auto& [name, icon] : names)
    if (name == symbol) return icon;
  return nullptr;
}

}  // namespace DolphinHost
