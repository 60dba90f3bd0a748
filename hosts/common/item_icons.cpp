/*
 * Turns the picture of a menu item into one icon name, by finding its symbol in a fixed table and
 * taking the first listed name the theme accepts. Applications go another way: applicationIcon
 * supplies the icon, and the editor names stand in when that comes back empty. The tables are
 * constants with static storage, so the spans handed out to callers stay valid for as long as the
 * module is loaded.
 */
#include "hosts/common/item_icons.h"

#include <array>
#include <string_view>

#include "hosts/common/menu_source.h"

namespace Hosts {
namespace {

using namespace std::string_view_literals;

// Not application-x-executable: Breeze draws it as a window with an exclamation mark, which reads
// as a missing icon.
constexpr std::array newFile{"document-new-symbolic"sv, "document-new"sv};
// Order is preference. Here, as for folder, home and picture, the plain name leads, so a theme
// that has both forms shows that one; swapping them changes the menu's look.
constexpr std::array textFile{"text-x-generic"sv, "text-x-generic-symbolic"sv};
constexpr std::array terminal{"utilities-terminal-symbolic"sv, "utilities-terminal"sv};
constexpr std::array openWith{"document-open-symbolic"sv, "document-open"sv};
constexpr std::array copy{"edit-copy-symbolic"sv, "edit-copy"sv};
constexpr std::array folder{"folder"sv, "folder-symbolic"sv};
constexpr std::array home{"user-home"sv, "user-home-symbolic"sv};
constexpr std::array text{"insert-text-symbolic"sv, "insert-text"sv};
constexpr std::array picture{"image-x-generic"sv, "image-x-generic-symbolic"sv};
constexpr std::array convert{"view-refresh-symbolic"sv, "view-refresh"sv};
constexpr std::array shrink{"zoom-out-symbolic"sv, "zoom-out"sv};
constexpr std::array exportSet{"document-save-as-symbolic"sv, "document-save-as"sv};
constexpr std::array icon{"insert-image-symbolic"sv, "insert-image"sv};
constexpr std::array size{"zoom-fit-best-symbolic"sv, "zoom-fit-best"sv};
constexpr std::array link{"insert-link-symbolic"sv, "insert-link"sv};
// Both symbolic names come before the plain ones: a theme with just "mail-send-symbolic" and
// "document-send" gets "mail-send-symbolic".
constexpr std::array send{"document-send-symbolic"sv, "mail-send-symbolic"sv, "document-send"sv, "mail-send"sv};
constexpr std::array cut{"edit-cut-symbolic"sv, "edit-cut"sv};
constexpr std::array paste{"edit-paste-symbolic"sv, "edit-paste"sv};
constexpr std::array editor{"accessories-text-editor-symbolic"sv, "accessories-text-editor"sv};

// The menu's symbols and the icons of the freedesktop icon naming specification that show the
// same thing.
constexpr std::array<IconChain, 19> chains{{
    {"doc.badge.plus", newFile},
    {"doc", textFile},
    {"terminal", terminal},
    {"arrow.up.forward.app", openWith},
    {"doc.on.clipboard", copy},
    {"folder", folder},
    {"house", home},
    {"textformat", text},
    {"photo", picture},
    {"arrow.triangle.2.circlepath", convert},
    {"arrow.down.right.and.arrow.up.left", shrink},
    {"square.stack.3d.up", exportSet},
    {"app.dashed", icon},
    {"ruler", size},
    {"number", copy},
    {"link", link},
    {"tray.and.arrow.down", send},
    {"scissors", cut},
    {"arrow.down.doc", paste},
}};

// The list must hold at least one name, because front() is read when nothing matches.
std::string firstDrawn(std::span<const std::string_view> names, const ThemeHasIcon& themeHas) {
  // An empty std::function throws when called, so it is tested before the loop.
  if (themeHas)
    for (std::string_view name : names)
      if (themeHas(std::string(name))) return std::string(name);
  return std::string(names.front());
}

}  // namespace

std::span<const IconChain> iconChains() { return chains; }

std::span<const std::string_view> editorIcons() { return editor; }

std::string iconName(const std::optional<MenuImage>& image, const ThemeHasIcon& themeHas) {
  if (!image) return {};
  if (image->kind == MenuImage::Kind::application) {
    std::string icon = applicationIcon(image->name);
    return icon.empty() ? firstDrawn(editor, themeHas) : icon;  // only editors show their application
  }
  // Symbols are compared whole, and two may share a list, as "doc.on.clipboard" and "number" do.
  for (const IconChain& chain : chains)
    if (chain.symbol == image->name) return firstDrawn(chain.names, themeHas);
  // A symbol missing from the table ends like an item without an image: no icon.
  return {};
}

}  // namespace Hosts
