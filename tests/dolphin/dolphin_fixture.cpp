/*
 * Sets up what the Dolphin tests share: a fresh storage root, an application, one plugin instance
 * and helpers that fill the work folder. Paths become file items, then item list properties, and
 * the plugin answers with its actions. Command runs go through a separate process.
 */
#include "dolphin_fixture.h"

#include <KFileItemListProperties>
#include <QUrl>

DolphinPluginTest::DolphinPluginTest() : root(TestSupport::useFreshRoot()) {
  DolphinHarness::ensureApplication();
  // The initializer runs in the first test only, and later tests reuse the pointer. If loading
  // throws, the next test tries again.
  static KAbstractFileItemActionPlugin* const loaded = DolphinHarness::loadPlugin();
  plugin = loaded;
}

std::filesystem::path DolphinPluginTest::file(const std::string& name, const std::string& bytes) {
  const auto path = work.path() / name;
  TestSupport::writeFile(path, bytes);
  return path;
}

std::filesystem::path DolphinPluginTest::folder(const std::string& name) {
  const auto path = work.path() / name;
  std::filesystem::create_directories(path);
  return path;
}

QList<QAction*> DolphinPluginTest::actionsFor(const KFileItemList& items, QWidget* window) {
  return plugin->actions(KFileItemListProperties(items), window);
}

QList<QAction*> DolphinPluginTest::actionsFor(const std::vector<std::filesystem::path>& paths) {
  KFileItemList items;
  for (const auto& path : paths) items.append(DolphinHarness::item(path));
  return actionsFor(items);
}

bool StandInWindow::isUrlOpen(const QString& url) const {
  for (const auto& folder : shown_)
    if (QUrl(url) == QUrl::fromLocalFile(QString::fromStdString(folder.string()))) return true;
  return false;
}

CommandResult runTandrel(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), TANDREL_COMMAND_PATH);
  return runCommand(arguments);
}
