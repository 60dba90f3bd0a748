/*
 * Checks the menus that the Dolphin plugin builds, from their titles, separators and icons to the
 * selections that get no menu and the life of the actions. The expected structure comes from
 * `tandrel menu --json`: both sides are turned into the same indented outline and compared, so the
 * plugin cannot drift from the command. Config, templates and the cut list are read when a menu is
 * built, so tests set them before calling actionsFor. Item menus and folder menus differ in their
 * entries, and several tests tell them apart by the first or last title.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <KFileItemActions>
#include <KFileItemListProperties>
#include <QCoreApplication>
#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <nlohmann/json.hpp>

#include "actions/cut_list.h"
#include "dolphin_fixture.h"
#include "storage/config_store.h"
#include "storage/paths.h"

namespace {

using DolphinHarness::find;
using DolphinHarness::outline;

// Appends one line per entry and calls itself for submenus with two more spaces, so a child of a
// top entry reads "  title". A separator carries no title and must be handled before the title is
// read; an entry whose "submenu" is not an array is a leaf.
void outlineInto(const nlohmann::json& entries, const std::string& indent, std::vector<std::string>& lines) {
  for (const auto& entry : entries) {
    if (entry.value("separator", false)) {
      lines.push_back(indent + "---");
      continue;
    }
    lines.push_back(indent + entry.at("title").get<std::string>());
    if (entry.at("submenu").is_array()) outlineInto(entry.at("submenu"), indent + "  ", lines);
  }
}

// `tandrel menu --json` in the outline form of the harness.
std::vector<std::string> outlineOfJSON(const std::string& text) {
  std::vector<std::string> lines;
  const auto menu = nlohmann::json::parse(text);
  // A JSON null stands for no menu and gives an empty outline, the same as a plugin without
  // actions.
  if (!menu.is_null()) outlineInto(menu, "", lines);
  return lines;
}

// Top level only: a submenu appears by the title of its parent action.
std::vector<std::string> topTitles(const QList<QAction*>& actions) {
  std::vector<std::string> titles;
  for (QAction* action : actions) titles.push_back(DolphinHarness::shown(action->text()));
  return titles;
}

class DolphinActionsTest : public DolphinPluginTest {
 protected:
  // Ombrix's presence depends on the machine; the other sections are on.
  void saveConfig(std::vector<std::string> editors = {}) {
    // Saving starts from the defaults, so a test's config does not depend on what was saved before
    // it.
    Config config = ConfigStore::defaults();
    config.showOmbrix = false;
    config.editors = std::move(editors);
    ASSERT_TRUE(ConfigStore::save(config));
  }
};

TEST_F(DolphinActionsTest, ItemsMenuIsTheCommandsMenuWithItsSeparators) {
  saveConfig();
  // Names with a space, a leading dash, quotation marks and a line break, which have to survive
  // both the plugin's way and the command line.
  const std::vector<std::filesystem::path> selection = {file("a b.txt"), file("-封面 “1”.png"), file("第\n二.md")};
  const auto actions = actionsFor(selection);

  EXPECT_EQ(topTitles(actions), (std::vector<std::string>{"在这里打开终端", "拷贝路径", "图片", "剪切"}));
  std::vector<std::string> command = {TANDREL_COMMAND_PATH, "menu", "--json", "--kind", "items", "--target",
                                      work.path().string(), "--"};
  for (const auto& path : selection) command.push_back(path.string());
  const auto listed = runProgram(command, TestSupport::captured);
  // Stops here on failure, because output that is not JSON would make the parser throw and hide
  // the command's own error text.
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(outline(actions), outlineOfJSON(listed.out));
  // The picture tools: 14 entries and the three separators between their groups.
  EXPECT_EQ(find(actions, {"图片"})->menu()->actions().size(), 17);
}

TEST_F(DolphinActionsTest, FolderMenuIsTheCommandsMenuWithEscapedTitles) {
  const auto editor = file("stand-in.desktop",
                           "[Desktop Entry]\nType=Application\nName=Stand&in 编辑器\nExec=/bin/true %F\nMimeType=inode/directory;\n");
  // The "&" and the tab both mean something to Qt in an action's text, so this one name tests both
  // kinds of escaping.
  TestSupport::writeFile(Paths::templates() / "R&D\tplan.txt", "");
  saveConfig({editor.string()});
  // One file in the cut list brings the paste entry into the folder menu, with the count 1 in its
  // title.
  Actions::setCut({file("cut me.txt")});
  const auto shown = folder("目标 “文件夹”");

  const auto actions = actionsFor(KFileItemList{DolphinHarness::viewFolderItem(shown)});
  EXPECT_EQ(topTitles(actions),
            (std::vector<std::string>{"新建文件", "在这里打开终端", "用…打开", "拷贝路径", "粘贴到这里（1 项）"}));
  const auto listed = runTandrel({"menu", "--json", "--kind", "container", "--target", shown.string()});
  ASSERT_EQ(listed.status, 0) << listed.err;
  // The command prints the tab as it is, so the expectation is adjusted and not the menu. The
  // replacement compares whole lines, which is why both strings carry the two spaces of a submenu
  // entry.
  auto expected = outlineOfJSON(listed.out);
  // A tab would start Qt's shortcut column, so it shows as a space.
  std::replace(expected.begin(), expected.end(), std::string("  R&D\tplan.txt"), std::string("  R&D plan.txt"));
  EXPECT_EQ(outline(actions), expected);
  // Qt reads a single "&" as the mark of a mnemonic and hides it.
  EXPECT_EQ(find(actions, {"新建文件", "R&D plan.txt"})->text(), "R&&D plan.txt");
  EXPECT_EQ(find(actions, {"用…打开", "Stand&in 编辑器"})->text(), "Stand&&in 编辑器");
}

// Symbols show as the icon theme's icons of the same meaning, editors with their own icons.
TEST_F(DolphinActionsTest, ItemsShowIconsFromTheIconTheme) {
  const std::pair<std::vector<std::string>, std::string> icons[] = {
      {{"新建文件"}, "document-new"},
      {{"在这里打开终端"}, "utilities-terminal"},
      {{"用…打开", "Stand-in"}, "accessories-text-editor"},
      {{"拷贝路径"}, "edit-copy"},
      {{"拷贝路径", "完整路径"}, "folder"},
      {{"粘贴到这里（1 项）"}, "edit-paste"},
      {{"图片"}, "image-x-generic"},
      {{"剪切"}, "edit-cut"},
  };
  // The theme is given the very names expected below, since an icon looked up in a theme that
  // lacks it comes back without a name. It has to be in place before the menus are built.
  std::vector<std::string> names;
  for (const auto& [path, icon] : icons) names.push_back(icon);
  DolphinHarness::useIconTheme(names);
  const auto editor = file("stand-in.desktop",
                           "[Desktop Entry]\nType=Application\nName=Stand-in\nIcon=accessories-text-editor\n"
                           "Exec=/bin/true %F\nMimeType=inode/directory;\n");
  saveConfig({editor.string()});
  Actions::setCut({file("cut me.txt")});

  // Neither menu has all the entries: creating and pasting belong to the folder, the picture tools
  // and cutting to items. The loop picks the menu by the first title of the path.
  const auto folderMenu = actionsFor(KFileItemList{DolphinHarness::viewFolderItem(work.path())});
  const auto itemsMenu = actionsFor({file("a.png")});
  for (const auto& [path, icon] : icons) {
    const auto& actions = path.front() == "图片" || path.front() == "剪切" ? itemsMenu : folderMenu;
    EXPECT_EQ(find(actions, path)->icon().name().toStdString(), icon) << path.back();
  }
}

// Dolphin passes the view's folder alone for a click on empty space; a folder that is selected
// in the view looks the same, and is told apart by its name or by what the window shows.
TEST_F(DolphinActionsTest, OneFolderIsTheFolderMenuOnlyWhereItIsTheViewsFolder) {
  saveConfig();
  const auto selected = folder("子 文件夹");
  StandInWindow showsParent({work.path()});
  StandInWindow showsSelected({selected});
  struct Case {
    const char* what;
    KFileItem item;
    QWidget* window;
    bool folderMenu;
  };
  // The order of evidence: the listing's own entry is the view's folder with or without a window.
  // For any other folder item the window decides, and with no window to ask it is taken for the
  // view's folder.
  const Case cases[] = {
      {"the listing's own entry, window showing the parent", DolphinHarness::viewFolderItem(selected), &showsParent, true},
      {"the listing's own entry, no window", DolphinHarness::viewFolderItem(selected), nullptr, true},
      {"a selected folder in a window showing its parent", DolphinHarness::item(selected), &showsParent, false},
      {"a folder that the window shows", DolphinHarness::item(selected), &showsSelected, true},
      {"a folder, the window unknown", DolphinHarness::item(selected), nullptr, true},
  };
  for (const auto& test : cases) {
    const auto titles = topTitles(actionsFor(KFileItemList{test.item}, test.window));
    // An empty list must end the test here, as front() and back() below need an element.
    ASSERT_FALSE(titles.empty()) << test.what;
    EXPECT_EQ(titles.front() == "新建文件", test.folderMenu) << test.what;
    EXPECT_EQ(titles.back() == "剪切", !test.folderMenu) << test.what;
  }
}

TEST_F(DolphinActionsTest, ItemsAwayFromTheLocalFileSystemGetNoActions) {
  saveConfig();
  const auto local = DolphinHarness::item(file("local.png"));
  // Covers other schemes, the root of the trash and a file URL naming another host. The mixed
  // selections come in both orders, so that looking at the first item alone would not pass.
  const std::vector<KFileItemList> selections = {
      {DolphinHarness::itemForUrl("sftp://example.com/home/user/a.png")},
      {DolphinHarness::itemForUrl("trash:/a.png")},
      {DolphinHarness::itemForUrl("recentlyused:/files?path=/tmp/a.png")},
      {DolphinHarness::itemForUrl("file://otherhost/tmp/a.png")},
      {DolphinHarness::itemForUrl("trash:/")},
      {local, DolphinHarness::itemForUrl("sftp://example.com/b.png")},  // one remote item is enough
      {DolphinHarness::itemForUrl("sftp://example.com/b.png"), local},
  };
  for (const auto& items : selections)
    EXPECT_TRUE(actionsFor(items).isEmpty()) << items.front().url().toString().toStdString();
  // The counter-check: the same local file alone does get a menu, so the empty results above are
  // due to the remote items and not to the config.
  EXPECT_FALSE(actionsFor(KFileItemList{local}).isEmpty());
}

TEST_F(DolphinActionsTest, NoActionsWhenEverySectionIsOff) {
  Config config = ConfigStore::defaults();
  config.showNewFile = config.showTerminal = config.showOpenWith = config.showCopyPath = config.showCutPaste =
      config.showImageTools = config.showOmbrix = false;
  ASSERT_TRUE(ConfigStore::save(config));
  // With nothing to offer, the list itself is empty for items and folder alike, so no bare heading
  // is left in Dolphin's menu.
  EXPECT_TRUE(actionsFor({file("a.png")}).isEmpty());
  EXPECT_TRUE(actionsFor(KFileItemList{DolphinHarness::viewFolderItem(work.path())}).isEmpty());
}

// KIO asks a plugin only for the MIME types its metadata names; every file and folder must match.
TEST_F(DolphinActionsTest, DolphinsMenusShowThePluginForEveryKindOfItem) {
  saveConfig();
  TestSupport::makePicture(work.path() / "picture.png", 8, 8);
  const auto picture = work.path() / "picture.png";
  const auto text = file("notes.txt", "plain words\n");
  const auto empty = file("empty", "");
  const auto sub = folder("sub");
  const std::vector<std::pair<const char*, KFileItemList>> selections = {
      {"a picture", {DolphinHarness::item(picture)}},
      {"a text file", {DolphinHarness::item(text)}},
      {"a picture and a text file", {DolphinHarness::item(picture), DolphinHarness::item(text)}},
      {"an empty file", {DolphinHarness::item(empty)}},
      {"a folder", {DolphinHarness::item(sub)}},
      {"a file and a folder", {DolphinHarness::item(text), DolphinHarness::item(sub)}},
      {"empty space", {DolphinHarness::viewFolderItem(work.path())}},
  };
  for (const auto& [what, items] : selections) {
    QMenu menu;
    KFileItemActions fileItemActions;
    fileItemActions.setItemListProperties(KFileItemListProperties(items));
    // Goes through KIO's own choice of plugins instead of calling the plugin directly, because the
    // metadata is only consulted there. Limiting the source to plugins keeps service menus of the
    // machine out of the result.
    fileItemActions.addActionsTo(&menu, KFileItemActions::MenuActionSource::Plugins);
    EXPECT_NO_THROW(find(menu.actions(), {"拷贝路径", "完整路径"})) << what;
  }
}

// Dolphin keeps the plugin for the life of its window: a menu's actions must not outlive the
// next menu, nor the plugin.
TEST_F(DolphinActionsTest, ActionsLastUntilTheNextMenuOrThePluginsEnd) {
  saveConfig();
  // A separate instance, because this test deletes the plugin itself to see what goes with it.
  KAbstractFileItemActionPlugin* own = DolphinHarness::loadPlugin();
  const auto watch = [](const QList<QAction*>& actions) {
    // A QPointer turns null when its object is destroyed, so it can be asked safely after the
    // deletion. Submenus and their direct entries are watched as well as the top actions.
    std::vector<QPointer<QObject>> watched;
    for (QAction* action : actions) {
      watched.emplace_back(action);
      if (action->menu() != nullptr) {
        watched.emplace_back(action->menu());
        for (QAction* child : action->menu()->actions()) watched.emplace_back(child);
      }
    }
    return watched;
  };
  const auto alive = [](const std::vector<QPointer<QObject>>& watched) {
    return std::count_if(watched.begin(), watched.end(), [](const QPointer<QObject>& object) { return !object.isNull(); });
  };
  const KFileItemList items{DolphinHarness::item(file("a.png"))};

  const auto first = watch(own->actions(KFileItemListProperties(items), nullptr));
  // Guards against an empty proof: if few or no objects were watched, "none alive" would say
  // little.
  ASSERT_GT(first.size(), 20u);
  const auto second = watch(own->actions(KFileItemListProperties(items), nullptr));
  // No event loop runs in the test, so objects released with deleteLater() would stay until these
  // events are delivered by hand. The second menu must come through the same step untouched.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(alive(first), 0);
  EXPECT_EQ(alive(second), long(second.size()));

  delete own;
  // Checked without delivering events again: the last menu has to go together with the plugin, not
  // at some later turn of the event loop.
  EXPECT_EQ(alive(second), 0);
}

}  // namespace
