#include "hosts/common/item_icons.h"

#include <string_view>
#include <utility>

#include "hosts/common/menu_source.h"

namespace Hosts {
namespace {

// The menu's symbols and the icons of the freedesktop icon naming specification that show the
// same thing; Adwaita and Breeze have each of these. Not application-x-executable: Breeze draws
// it as a window with an exclamation mark, which reads as a missing icon.
constexpr std::pair<std::string_view, std::string_view> symbolIcons[] = {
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
    {"square.stack.3d.up", "document-save-as"},
    {"app.dashed", "insert-image"},
    {"ruler", "zoom-fit-best"},
    {"number", "edit-copy"},
    {"link", "insert-link"},
    {"tray.and.arrow.down", "document-send"},
    {"scissors", "edit-cut"},
    {"arrow.down.doc", "edit-paste"},
};

}  // namespace

std::string iconName(const std::optional<MenuImage>& image) {
  if (!image) return {};
  if (image->kind == MenuImage::Kind::application) {
    std::string icon = applicationIcon(image->name);
    return icon.empty() ? "accessories-text-editor" : icon;  // only editors show their application
  }
  for (const auto& [symbol, icon] : symbolIcons)
    if (symbol == image->name) return std::string(icon);
  return {};
}

}  // namespace Hosts
