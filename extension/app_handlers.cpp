#include "actions/failure.h"
#include "actions/url_path.h"
#include "extension/editors.h"
#include "extension/finder_sync.h"
#include "extension/tags.h"
#include "storage/config_store.h"
#include "storage/log.h"

void FinderSync::openTerminal(const MenuItem* sender) {
  std::optional<std::filesystem::path> folder = desktop_.controller.targetedURL();
  if (Tags::fromItemsMenu(Tags::of(sender))) {
    std::vector<std::filesystem::path> targeted;
    const auto& urls = targets(true, targeted);
    if (urls.size() == 1 && isDirectory(urls.front()))
      folder = urls.front();
    else if (!urls.empty())
      folder = urls.front().parent_path();
  }
  if (!folder) return;
  open({*folder}, ConfigStore::load().terminal);
}

void FinderSync::openWith(const MenuItem* sender) {
  const long tag = Tags::of(sender);
  const bool itemsMenu = Tags::fromItemsMenu(tag);
  // The selection is only lent: a long one is not copied again.
  static const std::vector<std::filesystem::path> noSelection;
  const auto& chosen = desktop_.controller.selectedItemURLs();
  const auto& selection = itemsMenu && chosen ? *chosen : noSelection;
  // The list the menu showed: for a folder, only the editors that open folders.
  const auto editors = installedEditors(ConfigStore::load(), targetsFolder(itemsMenu, selection));
  const auto index = Tags::position(tag, Tags::Section::openWith);
  if (!index || *index >= editors.size()) return;
  std::vector<std::filesystem::path> folder;
  open(targets(itemsMenu, folder), editors[*index]);
}

void FinderSync::open(const std::vector<std::filesystem::path>& items, const std::string& withApp) {
  if (items.empty()) return;
  // As a URL's last component: "/usr/share/applications/ghostty.desktop/" names ghostty.desktop.
  const std::string appName = Actions::lastComponent(withApp);
  // A click that starts nothing must say so: the workspace's message names the application and why.
  desktop_.workspace.open(items, withApp, [this, appName](const std::optional<std::string>& error) {
    if (!error) return;
    Log::write("open with " + appName + " failed: " + *error);
    report(Actions::Failure(*error));
  });
}

