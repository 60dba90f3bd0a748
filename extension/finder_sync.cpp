/*
 * Connects the host to the menu and its handlers. menu hands the current selection to MenuBuilder,
 * and the chosen item comes back through perform, which picks the handler by the item's action.
 * The handlers share the helpers here: targets decides what they work on, putOnClipboard stores a
 * text, and report logs an error and shows it.
 */
#include "extension/finder_sync.h"

#include <system_error>

#include "actions/failure.h"
#include "extension/menu_builder.h"
#include "platform/translation.h"
#include "storage/log.h"
#include "storage/paths.h"

FinderSync::FinderSync(Platform::Desktop desktop) : desktop_(desktop) {
  // Serve every folder on every volume.
  desktop_.controller.setDirectoryURLs({std::filesystem::path("/")});
  Paths::ensure();
  Log::write("extension started");
}

std::string FinderSync::toolbarItemName() { return "Tandrel"; }

std::string FinderSync::toolbarItemToolTip() { return Tr::tr("新建文件、打开终端、拷贝路径"); }

MenuImage FinderSync::toolbarItemImage() { return {MenuImage::Kind::symbol, "plus.rectangle.on.folder"}; }

std::optional<Menu> FinderSync::menu(MenuKind kind) {
  std::vector<std::filesystem::path> selection;
  // Copied out of the controller, since the menu's inputs own their selection; the other kinds
  // start with an empty list.
  if (kind == MenuKind::items) selection = desktop_.controller.selectedItemURLs().value_or(std::vector<std::filesystem::path>{});
  const auto displayName = [this](const std::string& application) { return desktop_.workspace.displayName(application); };
  return MenuBuilder::buildMenu(MenuBuilder::readMenuInputs(kind, std::move(selection), displayName));
}

void FinderSync::noop(const MenuItem*) {}

bool FinderSync::perform(Action action, const MenuItem* sender) {
  switch (action) {
    case Action::none: return false;
    case Action::noop: noop(sender); return true;
    case Action::newFile: newFile(sender); return true;
    case Action::openTerminal: openTerminal(sender); return true;
    case Action::openWith: openWith(sender); return true;
    case Action::copyPath: copyPath(sender); return true;
    case Action::imageAction: imageAction(sender); return true;
    case Action::sendToOmbrix: sendToOmbrix(sender); return true;
    case Action::cut: cut(sender); return true;
    case Action::paste: paste(sender); return true;
  }
  // Reached only by a value that is none of the enumerators. Without a default case, a compiler
  // can warn about an action missing above.
  return false;
}

const std::vector<std::filesystem::path>& FinderSync::targets(bool useSelection,
                                                             std::vector<std::filesystem::path>& folder) {
  if (useSelection) {
    // An empty selection counts as none and falls through to the targeted folder.
    if (const auto& selection = desktop_.controller.selectedItemURLs(); selection && !selection->empty())
      return *selection;
  }
  // Cleared first, so the result is one folder or nothing, whatever the vector held. Callers
  // compare addresses to tell this result from the lent selection, so it has to be the caller's
  // own vector.
  folder.clear();
  if (auto target = desktop_.controller.targetedURL()) folder.push_back(std::move(*target));
  return folder;
}

bool FinderSync::isDirectory(const std::filesystem::path& url) {
  std::error_code error;
  // With an error code the call does not throw on a file system error: a path that cannot be
  // examined counts as no folder.
  return std::filesystem::is_directory(url, error);
}

void FinderSync::putOnClipboard(const std::string& text) {
  desktop_.pasteboard.clearContents();
  if (const std::optional<std::string> why = desktop_.pasteboard.setString(text))
    report(Actions::Failure(Tr::format(Tr::tr("无法访问剪贴板：%s"), {*why})));
}

void FinderSync::report(const std::exception& error) {
  const auto* failure = dynamic_cast<const Actions::Failure*>(&error);
  std::string message = failure ? failure->description : std::string(error.what());
  Log::write("error: " + message);
  Platform::Alert& alert = desktop_.alert;
  // Handlers also report from background work, so the alert goes through the main queue. The task
  // owns the text, as the exception may be gone when it runs.
  desktop_.main.async([&alert, message = std::move(message)] { alert.show("Tandrel", message); });
}
