/*
 * Carries out the new-file, copy-path, cut and paste choices of the menu. The chosen item's tag
 * tells newFile and copyPath which entry was picked, while cut and paste ignore their sender. Each
 * handler asks the controller for its target again when the item is chosen, and returns quietly
 * when there is none. Exceptions from creating a file, cutting or pasting are caught and passed to
 * report.
 */
#include <chrono>

#include "actions/cut_list.h"
#include "actions/path_text.h"
#include "actions/templates.h"
#include "extension/finder_sync.h"
#include "extension/tags.h"
#include "storage/log.h"

void FinderSync::newFile(const MenuItem* sender) {
  const auto index = Tags::position(Tags::of(sender), Tags::Section::newFile);
  const auto folder = desktop_.controller.targetedURL();
  if (!folder || !index) return;
  // Only the list up to the chosen position is needed, which a huge template folder makes cheaper.
  const auto templates = Actions::templates(*index + 1);
  // The templates are listed afresh, so there may be fewer than when the menu was built: position
  // 2 needs at least three.
  if (*index >= templates.size()) return;

  std::filesystem::path made;
  try {
    made = Actions::newFile(templates[*index], *folder);
  } catch (const std::exception& error) {
    report(error);
    return;
  }
  Log::write("new file: " + made.filename().string());
  Platform::Workspace& workspace = desktop_.workspace;
  // The path is copied into the task, which runs after this function has returned.
  desktop_.main.asyncAfter(std::chrono::milliseconds(300), [&workspace, made] {
    if (const std::optional<std::string> why = workspace.reveal({made})) Log::write("reveal failed: " + *why);
  });
}

void FinderSync::copyPath(const MenuItem* sender) {
  const long tag = Tags::of(sender);
  const auto style = Actions::pathStyle(Tags::entry(tag, Tags::Section::copyPath));
  if (!style) return;
  // Has to outlive urls, which refers to this vector whenever the selection is not used or is
  // empty.
  std::vector<std::filesystem::path> folder;
  const auto& urls = targets(Tags::fromItemsMenu(tag), folder);
  if (urls.empty()) return;
  putOnClipboard(Actions::pathText(urls, *style));
}

void FinderSync::cut(const MenuItem*) {
  std::vector<std::filesystem::path> folder;
  const auto& urls = targets(true, folder);
  if (urls.empty()) return;
  std::size_t stored = 0;
  try {
    stored = Actions::setCut(urls);
  } catch (const std::exception& error) {
    report(error);
    return;
  }
  Log::write("cut " + std::to_string(stored) + " item(s)");
}

void FinderSync::paste(const MenuItem*) {
  const auto folder = desktop_.controller.targetedURL();
  if (!folder) return;
  std::vector<std::filesystem::path> pasted;
  try {
    pasted = Actions::paste(*folder, desktop_.progress);
  } catch (const std::exception& error) {
    report(error);
    return;
  }
  Log::write("pasted " + std::to_string(pasted.size()) + " item(s)");
}
