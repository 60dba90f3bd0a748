/*
 * Builds the context menu in two steps. readMenuInputs loads the configuration and looks up what
 * the shown sections need, such as templates, installed editors and the cut count; buildMenu then
 * asks one function per section for an item and joins those that have something to offer. Each
 * submenu entry carries a tag made of the menu's base, its section and an entry number. That tag
 * is how the handlers in FinderSync learn what was chosen, so the numbering here and the lookup
 * there have to agree.
 */
#include "extension/menu_builder.h"

#include <algorithm>
#include <string>

#include "actions/cut_count.h"
#include "actions/path_text.h"
#include "actions/templates.h"
#include "companion/ombrix.h"
#include "extension/editors.h"
#include "extension/image_tools.h"
#include "extension/tags.h"
#include "images/format.h"
#include "platform/translation.h"
#include "storage/config_store.h"

namespace MenuBuilder {
namespace {

// Both limits apply while reading and again while building, because buildMenu also accepts inputs
// that readMenuInputs did not make.
constexpr size_t maxTemplates = 40;
constexpr size_t maxEditors = 20;

MenuItem item(std::string title, Action action, long tag, std::optional<MenuImage> image = std::nullopt) {
  MenuItem entry;
  entry.title = std::move(title);
  entry.action = action;
  entry.tag = tag;
  entry.image = std::move(image);
  return entry;
}

MenuImage symbol(std::string name) { return {MenuImage::Kind::symbol, std::move(name)}; }

// The style's numeric value becomes the tag's entry, which FinderSync::copyPath hands to
// Actions::pathStyle to get the style back.
long style(long base, Actions::PathStyle style) { return Tags::make(base, Tags::Section::copyPath, long(style)); }

// An item that only holds a submenu: its action is noop and its tag names no entry. The submenu is
// shared and const, so a copy of the item does not copy the items below it.
MenuItem parent(std::string title, std::string symbolName, long tag, Menu submenu) {
  MenuItem entry = item(std::move(title), Action::noop, tag, symbol(std::move(symbolName)));
  entry.submenu = std::make_shared<const Menu>(std::move(submenu));
  return entry;
}

// One function per section, in the menu's order; each gives its item, or none when it has
// nothing to offer.

std::optional<MenuItem> newFileSection(const std::vector<std::filesystem::path>& templates, long base) {
  if (templates.empty()) return std::nullopt;
  Menu submenu;
  // The tag carries the position, and FinderSync::newFile lists the templates again to find it:
  // the third item has position 2 and makes the handler ask for three. Skipping or reordering
  // entries here would create a file from the wrong template.
  for (size_t i = 0; i < templates.size() && i < maxTemplates; ++i)
    submenu.items.push_back(item(templates[i].filename().string(), Action::newFile,
                                 Tags::make(base, Tags::Section::newFile, long(i)), symbol("doc")));
  return parent(Tr::tr("新建文件"), "doc.badge.plus", base, std::move(submenu));
}

MenuItem terminalItem(long base) { return item(Tr::tr("在这里打开终端"), Action::openTerminal, base, symbol("terminal")); }

std::optional<MenuItem> openWithSection(const std::vector<Editor>& editors, long base) {
  if (editors.empty()) return std::nullopt;
  Menu submenu;
  // The position counts in the order of installedEditors, so entries may be dropped from the end
  // but not skipped: a gap would make later items open a different editor.
  for (size_t i = 0; i < editors.size() && i < maxEditors; ++i)
    submenu.items.push_back(item(editors[i].name, Action::openWith, Tags::make(base, Tags::Section::openWith, long(i)),
                                 MenuImage{MenuImage::Kind::application, editors[i].application}));
  return parent(Tr::tr("用…打开"), "arrow.up.forward.app", base, std::move(submenu));
}

MenuItem copyPathSection(long base) {
  Menu submenu;
  submenu.items = {
      item(Tr::tr("完整路径"), Action::copyPath, style(base, Actions::PathStyle::full), symbol("folder")),
      item(Tr::tr("以 ~ 开头的路径"), Action::copyPath, style(base, Actions::PathStyle::tilde), symbol("house")),
      item(Tr::tr("名称"), Action::copyPath, style(base, Actions::PathStyle::name), symbol("textformat")),
      item(Tr::tr("终端里可用的路径"), Action::copyPath, style(base, Actions::PathStyle::shell), symbol("terminal")),
  };
  return parent(Tr::tr("拷贝路径"), "doc.on.clipboard", base, std::move(submenu));
}

std::optional<MenuItem> imageToolsSection(const std::vector<std::filesystem::path>& selection, long base) {
  // One picture among the selected items is enough, as imageAction passes over the others. An
  // empty selection also ends here, since none_of is true for it; that keeps the section out of
  // folder menus.
  if (std::none_of(selection.begin(), selection.end(), [](const auto& url) { return Images::isImage(url); }))
    return std::nullopt;
  Menu submenu;
  for (const ImageTools::Tool& tool : ImageTools::tools) {
    // Only a row that starts a group has a group title: the 50% row gets a separator before it,
    // the 25% row after it does not.
    if (*tool.group != '\0') submenu.items.push_back(MenuItem::separatorItem(Tr::tr(tool.group)));
    // Unlike templates and editors, a tool is found again by its code, not by its position in the
    // table.
    submenu.items.push_back(item(Tr::tr(tool.title), Action::imageAction,
                                 Tags::make(base, Tags::Section::imageTools, tool.code),
                                 symbol(std::string(tool.symbol))));
  }
  return parent(Tr::tr("图片"), "photo", base, std::move(submenu));
}

// Added to the items menu only, so the base is fixed and not a parameter.
MenuItem ombrixItem() {
  return item(Tr::tr("发送到 Ombrix"), Action::sendToOmbrix, Tags::itemsMenuBase, symbol("tray.and.arrow.down"));
}

// 剪切 for a selection; 粘贴到这里 with the count of what is cut for a folder, when anything is.
std::optional<MenuItem> cutPasteSection(bool itemsMenu, size_t count) {
  if (itemsMenu) return item(Tr::tr("剪切"), Action::cut, Tags::itemsMenuBase, symbol("scissors"));
  if (count == 0) return std::nullopt;
  // The count goes in twice: as a number to choose the plural form, and as text to fill the
  // placeholder. The tag can be 0 because the paste handler does not look at its sender.
  return item(Tr::format(Tr::trn("粘贴到这里（%zu 项）", "粘贴到这里（%zu 项）", count), {std::to_string(count)}),
              Action::paste, 0, symbol("arrow.down.doc"));
}

}  // namespace

Inputs readMenuInputs(MenuKind kind, std::vector<std::filesystem::path> selection, const DisplayName& displayName) {
  Inputs inputs;
  inputs.kind = kind;
  inputs.config = ConfigStore::load();
  const Config& config = inputs.config;
  const bool itemsMenu = kind == MenuKind::items;
  // For the other menus a selection passed in is dropped, so targetsFolder and the image section
  // see an empty one.
  if (itemsMenu) inputs.selection = std::move(selection);
  if (config.showNewFile && !itemsMenu) inputs.templates = Actions::templates(maxTemplates);
  if (config.showTerminal) inputs.terminalOffered = terminalOffered(config);
  if (config.showOpenWith) {
    // Whether a selected item is a folder is asked only when there is an editor to offer.
    const bool forFolder = !config.editors.empty() && targetsFolder(itemsMenu, inputs.selection);
    std::vector<std::string> editors = installedEditors(config, forFolder);
    // Shortened before the names are looked up, so displayName is called at most 20 times for a
    // menu.
    if (editors.size() > maxEditors) editors.resize(maxEditors);
    for (std::string& application : editors) {
      // The name has to be read first, because the next line moves the path out of application.
      std::string name = displayName(application);
      inputs.editors.push_back({std::move(application), std::move(name)});
    }
  }
  if (config.showOmbrix && itemsMenu) inputs.ombrixInstalled = Ombrix::installed();
  if (config.showCutPaste && !itemsMenu) inputs.cutCount = Actions::cutCount();
  return inputs;
}

std::optional<Menu> buildMenu(const Inputs& inputs) {
  const Config& config = inputs.config;
  const bool itemsMenu = inputs.kind == MenuKind::items;
  const long base = Tags::base(inputs.kind);

  Menu top;
  // Takes an optional so that a section without anything to offer leaves no trace; functions that
  // return a plain item convert to it.
  const auto add = [&top](std::optional<MenuItem> entry) {
    if (entry) top.items.push_back(std::move(*entry));
  };
  // The order of these calls is the order of the menu. The switches are tested again here because
  // some sections do not depend on an input that a hidden section leaves empty: copy path needs
  // none, and the selection is filled whatever the configuration shows.
  if (config.showNewFile && !itemsMenu) add(newFileSection(inputs.templates, base));
  if (config.showTerminal && inputs.terminalOffered) add(terminalItem(base));
  if (config.showOpenWith) add(openWithSection(inputs.editors, base));
  if (config.showCopyPath) add(copyPathSection(base));
  if (config.showImageTools) add(imageToolsSection(inputs.selection, base));
  if (config.showOmbrix && itemsMenu && inputs.ombrixInstalled) add(ombrixItem());
  if (config.showCutPaste) add(cutPasteSection(itemsMenu, inputs.cutCount));

  if (top.items.empty()) return std::nullopt;
  return top;
}

}  // namespace MenuBuilder
