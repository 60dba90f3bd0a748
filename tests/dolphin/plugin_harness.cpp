#include "plugin_harness.h"

#include <KIO/UDSEntry>
#include <KPluginFactory>
#include <KPluginMetaData>
#include <QApplication>
#include <QIcon>
#include <QMenu>

#include <stdexcept>
#include <sys/stat.h>

#include "support/temp_dir.h"

namespace DolphinHarness {

void ensureApplication() {
  if (QApplication::instance() != nullptr) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "dolphin_tests";
  static char* argv[] = {name, nullptr};
  // Kept to the end of the process: destroyed among the exit handlers, it would run after Qt's
  // own globals are gone.
  static QApplication* const application = new QApplication(argc, argv);
  (void)application;
  // Only the build's plugin folder from here on (the platform plugin is loaded by now): other
  // file item plugins installed on the machine, Dolphin's own among them, stay out of the menus
  // the tests compare and out of the leak report.
  QCoreApplication::setLibraryPaths({QString::fromUtf8(DOLPHIN_PLUGIN_FOLDER)});
}

void useIconTheme(const std::vector<std::string>& names) {
  ensureApplication();
  static const TestSupport::TempDir themes;
  const auto theme = themes.path() / "tandrel-test";
  TestSupport::writeFile(theme / "index.theme",
                         "[Icon Theme]\nName=tandrel-test\nDirectories=16x16\n\n[16x16]\nSize=16\nType=Fixed\n");
  // The loader only looks for the files; what they hold does not matter here.
  for (const auto& name : names) TestSupport::writeFile(theme / "16x16" / (name + ".png"), "");
  QIcon::setThemeSearchPaths({QString::fromStdString(themes.path().string())});
  QIcon::setThemeName(QStringLiteral("tandrel-test"));
}

namespace {

KPluginMetaData metaData() {
  ensureApplication();
  const auto found = KPluginMetaData::findPlugins(
      QStringLiteral(DOLPHIN_PLUGIN_NAMESPACE), [](const KPluginMetaData& data) { return data.pluginId() == "tandrel"; });
  if (found.isEmpty()) throw std::runtime_error("no tandrel plugin below " DOLPHIN_PLUGIN_NAMESPACE);
  return found.front();
}

void outlineInto(const QList<QAction*>& actions, const std::string& indent, std::vector<std::string>& lines) {
  for (QAction* action : actions) {
    if (action->isSeparator()) {
      lines.push_back(indent + "---");
      continue;
    }
    lines.push_back(indent + shown(action->text()));
    if (action->menu() != nullptr) outlineInto(action->menu()->actions(), indent + "  ", lines);
  }
}

}  // namespace

KAbstractFileItemActionPlugin* loadPlugin() {
  auto result = KPluginFactory::instantiatePlugin<KAbstractFileItemActionPlugin>(metaData());
  if (!result) throw std::runtime_error("cannot make the plugin: " + result.errorText.toStdString());
  return result.plugin;
}

std::string pluginFile() { return metaData().fileName().toStdString(); }

KFileItem item(const std::filesystem::path& path) {
  return KFileItem(QUrl::fromLocalFile(QString::fromStdString(path.string())));
}

KFileItem viewFolderItem(const std::filesystem::path& folder) {
  KIO::UDSEntry entry;
  entry.fastInsert(KIO::UDSEntry::UDS_NAME, QStringLiteral("."));
  entry.fastInsert(KIO::UDSEntry::UDS_FILE_TYPE, S_IFDIR);
  return KFileItem(entry, QUrl::fromLocalFile(QString::fromStdString(folder.string())));
}

KFileItem itemForUrl(const std::string& url) { return KFileItem(QUrl(QString::fromStdString(url))); }

std::string shown(const QString& text) {
  QString result;
  for (int i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
    result += text[i];
  }
  return result.toStdString();
}

std::vector<std::string> outline(const QList<QAction*>& actions) {
  std::vector<std::string> lines;
  outlineInto(actions, "", lines);
  return lines;
}

QAction* find(const QList<QAction*>& actions, const std::vector<std::string>& titles) {
  QList<QAction*> level = actions;
  QAction* found = nullptr;
  for (const auto& title : titles) {
    found = nullptr;
    for (QAction* action : level)
      if (!action->isSeparator() && shown(action->text()) == title) {
        found = action;
        break;
      }
    if (found == nullptr) throw std::runtime_error("no action " + title);
    level = found->menu() != nullptr ? found->menu()->actions() : QList<QAction*>();
  }
  return found;
}

}  // namespace DolphinHarness
