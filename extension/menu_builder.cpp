#include <string>

#include "actions/cut_count.h"
#include "actions/path_text.h"
#include "actions/templates.h"
#include "companion/ombrix.h"
#include "extension/editors.h"
#include "extension/finder_sync.h"
#include "extension/image_tools.h"
#include "extension/tags.h"
#include "images/format.h"
#include "storage/config_store.h"

namespace {

constexpr size_t maxTemplates = 40;
constexpr size_t maxEditors = 20;

MenuItem item(std::string title, std::string action, long tag, std::optional<MenuImage> image = std::nullopt) {
  MenuItem entry;
  entry.title = std::move(title);
  entry.action = std::move(action);
  entry.tag = tag;
  entry.image = std::move(image);
  return entry;
}

MenuImage symbol(std::string name) { return {MenuImage::Kind::symbol, std::move(name)}; }

long style(long base, Actions::PathStyle style) { return Tags::make(base, Tags::Section::copyPath, long(style)); }

MenuItem parent(std::string title, std::string symbolName, long tag, Menu submenu) {
  MenuItem entry = item(std::move(title), "noop:", tag, symbol(std::move(symbolName)));
  entry.submenu = std::make_shared<const Menu>(std::move(submenu));
  return entry;
}

}  // namespace

std::optional<Menu> FinderSync::menu(MenuKind kind) {
  const Config config = ConfigStore::load();
  const bool itemsMenu = kind == MenuKind::items;
  const long base = Tags::base(kind);
  Menu top;

  if (config.showNewFile && !itemsMenu) {
    const auto templates = Actions::templates(maxTemplates);
    if (!templates.empty()) {
      Menu submenu;
      for (size_t i = 0; i < templates.size() && i < maxTemplates; ++i)
        submenu.items.push_back(item(templates[i].filename().string(), "newFile:",
                                     Tags::make(base, Tags::Section::newFile, long(i)), symbol("doc")));
      top.items.push_back(parent("新建文件", "doc.badge.plus", base, std::move(submenu)));
    }
  }

  if (config.showTerminal && terminalOffered(config)) top.items.push_back(item("在这里打开终端", "openTerminal:", base, symbol("terminal")));

  if (config.showOpenWith) {
    const auto editors = installedEditors(config);
    if (!editors.empty()) {
      Menu submenu;
      for (size_t i = 0; i < editors.size() && i < maxEditors; ++i)
        submenu.items.push_back(item(desktop_.workspace.displayName(editors[i]), "openWith:",
                                     Tags::make(base, Tags::Section::openWith, long(i)),
                                     MenuImage{MenuImage::Kind::application, editors[i]}));
      top.items.push_back(parent("用…打开", "arrow.up.forward.app", base, std::move(submenu)));
    }
  }

  if (config.showCopyPath) {
    Menu submenu;
    submenu.items = {
        item("完整路径", "copyPath:", style(base, Actions::PathStyle::full), symbol("folder")),
        item("以 ~ 开头的路径", "copyPath:", style(base, Actions::PathStyle::tilde), symbol("house")),
        item("名称", "copyPath:", style(base, Actions::PathStyle::name), symbol("textformat")),
        item("终端里可用的路径", "copyPath:", style(base, Actions::PathStyle::shell), symbol("terminal")),
    };
    top.items.push_back(parent("拷贝路径", "doc.on.clipboard", base, std::move(submenu)));
  }

  std::vector<std::filesystem::path> selection;
  if (itemsMenu) selection = desktop_.controller.selectedItemURLs().value_or(std::vector<std::filesystem::path>{});

  if (config.showImageTools) {
    bool hasPicture = false;
    for (const auto& url : selection)
      if (Images::isImage(url)) {
        hasPicture = true;
        break;
      }
    if (hasPicture) {
      Menu submenu;
      for (const ImageTools::Tool& tool : ImageTools::tools) {
        if (!tool.group.empty()) submenu.items.push_back(MenuItem::separatorItem(std::string(tool.group)));
        submenu.items.push_back(item(std::string(tool.title), "imageAction:", Tags::make(base, Tags::Section::imageTools, tool.code),
                                     symbol(std::string(tool.symbol))));
      }
      top.items.push_back(parent("图片", "photo", base, std::move(submenu)));
    }
  }

  if (config.showOmbrix && itemsMenu && Ombrix::installed())
    top.items.push_back(item("发送到 Ombrix", "sendToOmbrix:", Tags::itemsMenuBase, symbol("tray.and.arrow.down")));

  if (config.showCutPaste) {
    if (itemsMenu) {
      top.items.push_back(item("剪切", "cut:", Tags::itemsMenuBase, symbol("scissors")));
    } else if (const size_t count = Actions::cutCount(); count > 0) {
      top.items.push_back(
          item("粘贴到这里（" + std::to_string(count) + " 项）", "paste:", 0, symbol("arrow.down.doc")));
    }
  }

  if (top.items.empty()) return std::nullopt;
  return top;
}
