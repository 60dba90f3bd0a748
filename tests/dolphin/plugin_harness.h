#pragma once

#include <KAbstractFileItemActionPlugin>
#include <KFileItem>
#include <QAction>
#include <QList>

#include <filesystem>
#include <string>
#include <vector>

// Plays Dolphin's part towards the plugin: finds and loads it as KIO does for Dolphin, and hands
// it file items as Dolphin's views make them.
namespace DolphinHarness {

// The Qt application every test needs (QMenu is a widget), on the offscreen platform unless
// QT_QPA_PLATFORM says otherwise; made once per process, with the built plugin folder first in
// Qt's plugin search path.
void ensureApplication();

// Makes a small icon theme holding exactly these icon names and has Qt look icons up in it, so
// that an icon the plugin asked for by name keeps that name. Call before any menu is made.
void useIconTheme(const std::vector<std::string>& names);

// Finds "tandrel" below kf6/kfileitemaction (or kf5/) in Qt's plugin folders through KPluginMetaData and
// makes the plugin through its KPluginFactory; throws when either fails.
KAbstractFileItemActionPlugin* loadPlugin();

// The plugin's file as KPluginMetaData found it.
std::string pluginFile();

// An item for a file or folder, as a view makes it for a selected item.
KFileItem item(const std::filesystem::path& path);
// The folder listing's own entry (named "."), which Dolphin passes for a click on empty space.
KFileItem viewFolderItem(const std::filesystem::path& folder);
// An item for any URL, such as "trash:/a.png".
KFileItem itemForUrl(const std::string& url);

// The text a Qt menu shows for an action's text ("&&" shows as "&").
std::string shown(const QString& text);

// The action tree in comparable form: titles depth first, two spaces of indent per level,
// separators as "---".
std::vector<std::string> outline(const QList<QAction*>& actions);

// The action at a path of shown titles such as {"拷贝路径", "完整路径"}; throws when missing.
QAction* find(const QList<QAction*>& actions, const std::vector<std::string>& titles);

}  // namespace DolphinHarness
