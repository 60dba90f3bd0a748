#include <gtest/gtest.h>
#include <libintl.h>
#include <locale.h>

#include <nlohmann/json.hpp>
#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "actions/cut_list.h"
#include "host_fixture.h"
#include "storage/config_store.h"
#include "storage/log.h"
#include "storage/paths.h"
#include "support/logged.h"

namespace {

using HostModules::MenuItems;
using HostModules::Node;
using HostModules::outline;

void outlineInto(const nlohmann::json& entries, const HostModules::HostModule& host, const std::string& indent,
                 std::vector<std::string>& lines) {
  std::string at = indent;  // deeper inside a group
  for (const auto& entry : entries) {
    if (entry.value("separator", false)) {
      at = indent;
      if (host.showsSeparators) {
        lines.push_back(indent + "---");
      } else if (host.groupsInSubmenus && entry.contains("group")) {
        lines.push_back(indent + entry.at("group").get<std::string>());
        at = indent + "  ";
      }
      continue;
    }
    lines.push_back(at + entry.at("title").get<std::string>());
    if (entry.at("submenu").is_array()) outlineInto(entry.at("submenu"), host, at + "  ", lines);
  }
}

// `tandrel menu --json` in the outline form of the harness, as the host shows it: separators, or
// groups as submenus, or neither.
std::vector<std::string> outlineOfJSON(const std::string& text, const HostModules::HostModule& host) {
  std::vector<std::string> lines;
  const auto menu = nlohmann::json::parse(text);
  if (!menu.is_null()) outlineInto(menu, host, "", lines);
  return lines;
}

std::vector<std::string> topLabels(const MenuItems& items) {
  std::vector<std::string> labels;
  for (const auto& node : items.nodes()) labels.push_back(node.label);
  return labels;
}

// Every name is unique in its menu and is ours.
void checkNames(const std::vector<Node>& nodes, std::set<std::string>& seen) {
  for (const auto& node : nodes) {
    EXPECT_TRUE(node.name.starts_with("Tandrel::")) << node.name;
    EXPECT_TRUE(seen.insert(node.name).second) << "name used twice: " << node.name;
    checkNames(node.submenu, seen);
  }
}

enum class Kind { leaf, submenu, separator };

// Records the kind of every name; a name that comes back as another kind fails.
void checkKinds(const std::vector<Node>& nodes, std::map<std::string, Kind>& kinds) {
  for (const auto& node : nodes) {
    const Kind kind = node.separator ? Kind::separator : !node.submenu.empty() ? Kind::submenu : Kind::leaf;
    const auto [at, added] = kinds.emplace(node.name, kind);
    EXPECT_TRUE(added || at->second == kind) << node.name << " changed its kind";
    checkKinds(node.submenu, kinds);
  }
}

std::vector<std::string> withPaths(std::vector<std::string> arguments, const std::vector<std::filesystem::path>& paths) {
  for (const auto& path : paths) arguments.push_back(path.string());
  return arguments;
}


class MenuProviderTest : public HostModuleTest {
 protected:
  // Ombrix's presence depends on the machine; the other sections are on.
  void saveConfig(std::vector<std::string> editors = {}) {
    Config config = ConfigStore::defaults();
    config.showOmbrix = false;
    config.editors = std::move(editors);
    ASSERT_TRUE(ConfigStore::save(config));
  }
};

TEST_F(MenuProviderTest, ItemsMenuIsTheCommandsMenu) {
  saveConfig();
  const std::vector<std::filesystem::path> selection = {file("a b.txt"), file("-封面 “1”.png"), file("第\n二.md")};
  MenuItems items(host.fileItems(uris(selection)));

  EXPECT_EQ(topLabels(items), (std::vector<std::string>{"在这里打开终端", "拷贝路径", "图片", "剪切"}));
  const auto command = runTandrel(withPaths({"menu", "--json", "--kind", "items", "--target", work.path(), "--"}, selection));
  ASSERT_EQ(command.status, 0) << command.err;
  EXPECT_EQ(outline(items.nodes()), outlineOfJSON(command.out, host));
  // The picture tools: 14 entries, and their three separators where the host shows them; where
  // it shows none, the groups after the first are submenus that say what they hold.
  std::vector<std::string> pictureTools;
  for (const auto& node : items.nodes()[2].submenu) pictureTools.push_back(node.label);
  if (host.groupsInSubmenus) {
    EXPECT_EQ(pictureTools,
              (std::vector<std::string>{"转为 PNG", "转为 JPG", "转为 HEIC", "转为 AVIF", "缩小", "导出", "拷贝"}));
    EXPECT_EQ(items.find({"图片", "缩小"}).submenu.size(), 5u);
    EXPECT_EQ(items.find({"图片", "导出", "生成 icns 图标"}).name, "Tandrel::items::imageAction::14022");
  } else {
    EXPECT_EQ(pictureTools.size(), host.showsSeparators ? 17u : 14u);
  }

  std::set<std::string> names;
  checkNames(items.nodes(), names);
}

TEST_F(MenuProviderTest, FolderMenuIsTheCommandsMenuWithApplicationNames) {
  const auto editor = file("stand-in.desktop",
                           "[Desktop Entry]\nType=Application\nName=Stand_in 编辑器\nIcon=stand-in-editor\nExec=/bin/true %F\nMimeType=inode/directory;\n");
  TestSupport::writeFile(Paths::templates() / "my_note.txt", "");
  TestSupport::writeFile(Paths::templates() / "__init__.py", "");
  saveConfig({editor.string()});
  Actions::setCut({file("cut me.txt")});
  const auto folder = work.path() / "目标 “文件夹”";
  std::filesystem::create_directory(folder);

  MenuItems items(host.folderItems(uri(folder)));

  EXPECT_EQ(topLabels(items),
            (std::vector<std::string>{"新建文件", "在这里打开终端", "用…打开", "拷贝路径", "粘贴到这里（1 项）"}));
  EXPECT_NO_THROW(items.find({"用…打开", "Stand_in 编辑器"}));
  EXPECT_NO_THROW(items.find({"新建文件", "my_note.txt"}));
  const auto command = runTandrel({"menu", "--json", "--kind", "container", "--target", folder.string()});
  ASSERT_EQ(command.status, 0) << command.err;
  EXPECT_EQ(outline(items.nodes()), outlineOfJSON(command.out, host));

  std::set<std::string> names;
  checkNames(items.nodes(), names);
}

// A file manager that keeps the kind of item it first saw under a name (Nemo, Caja) must never
// meet a name again as another kind, whatever menus come one after another.
TEST_F(MenuProviderTest, ANameKeepsItsKindFromMenuToMenu) {
  Config config = ConfigStore::defaults();
  config.editors = {};
  ASSERT_TRUE(ConfigStore::save(config));
  Actions::setCut({file("cut me.txt")});
  const auto text = file("notes.txt"), picture = file("a.png");
  std::map<std::string, Kind> kinds;
  for (const auto& selection : std::vector<std::vector<std::filesystem::path>>{
           {text}, {picture}, {text, picture}, {text}, {picture}, {work.path() / "cut me.txt"}}) {
    MenuItems items(host.fileItems(uris(selection)));
    checkKinds(items.nodes(), kinds);
  }
  MenuItems folder(host.folderItems(uri(work.path())));
  checkKinds(folder.nodes(), kinds);
  EXPECT_TRUE(kinds.contains("Tandrel::items::submenu::imageAction"));
  EXPECT_TRUE(kinds.contains("Tandrel::items::imageAction::14011"));
}

// Nemo shows both menus in one window (Edit and File): a submenu of the folder menu named like one
// of the items menu showed "-/-" beside 用…打开 and 拷贝路径 there once something was cut.
TEST_F(MenuProviderTest, TheItemsMenuAndTheFolderMenuShareNoName) {
  const auto editor = file("stand-in.desktop", "[Desktop Entry]\nType=Application\nName=Editor\nExec=/bin/true %F\n"
                                               "MimeType=text/plain;inode/directory;\n");
  saveConfig({editor.string()});
  Actions::setCut({file("cut me.txt")});
  MenuItems items(host.fileItems(uris({file("a.png")})));
  MenuItems folder(host.folderItems(uri(work.path())));
  ASSERT_NO_THROW(items.find({"用…打开", "Editor"}));
  ASSERT_NO_THROW(folder.find({"用…打开", "Editor"}));

  std::set<std::string> inItems, inFolder;
  checkNames(items.nodes(), inItems);
  checkNames(folder.nodes(), inFolder);
  for (const auto& name : inFolder) EXPECT_FALSE(inItems.contains(name)) << "in both menus: " << name;
}

// Hosts that show icons get the freedesktop icon of each symbol and the editors' own icons; a
// module loaded without a display cannot ask the theme and takes each chain's first name.
TEST_F(MenuProviderTest, ItemsCarryThemeIconsWhereTheHostShowsIcons) {
  const auto editor = file("stand-in.desktop",
                           "[Desktop Entry]\nType=Application\nName=Editor\nIcon=stand-in-editor\nExec=/bin/true %F\nMimeType=inode/directory;\n");
  saveConfig({editor.string()});
  Actions::setCut({file("cut me.txt")});
  MenuItems folderMenu(host.folderItems(uri(work.path())));
  MenuItems itemsMenu(host.fileItems(uris({file("a.png")})));

  struct Case {
    const MenuItems& menu;
    std::vector<std::string> path;
    std::string icon;
  };
  const Case cases[] = {
      {folderMenu, {"新建文件"}, "document-new-symbolic"},
      {folderMenu, {"在这里打开终端"}, "utilities-terminal-symbolic"},
      {folderMenu, {"用…打开", "Editor"}, "stand-in-editor"},
      {folderMenu, {"拷贝路径"}, "edit-copy-symbolic"},
      {folderMenu, {"粘贴到这里（1 项）"}, "edit-paste-symbolic"},
      {itemsMenu, {"图片"}, "image-x-generic"},
      {itemsMenu, {"剪切"}, "edit-cut-symbolic"},
  };
  // Under a test's empty data folders the theme may lack the symbolic icons and fall back to the
  // next name of the chain, the plain one GTK itself carries.
  for (const auto& test : cases) {
    const std::string icon = test.menu.find(test.path).icon;
    if (!host.showsIcons) {
      EXPECT_EQ(icon, "") << test.path.back();
      continue;
    }
    std::string plain = test.icon;
    if (plain.ends_with("-symbolic")) plain.resize(plain.size() - std::string_view("-symbolic").size());
    EXPECT_TRUE(icon == test.icon || icon == plain) << test.path.back() << ": " << icon;
  }
}

void watchAll(const std::vector<Node>& nodes, std::vector<std::unique_ptr<gpointer>>& watched) {
  for (const auto& node : nodes) {
    watched.push_back(std::make_unique<gpointer>(node.item));
    g_object_add_weak_pointer(node.item, watched.back().get());
    watchAll(node.submenu, watched);
  }
}

// The file manager drops the list it was given; every item, submenus' included, must go with it.
TEST_F(MenuProviderTest, DroppedMenusReleaseAllTheirItems) {
  saveConfig();
  std::vector<std::unique_ptr<gpointer>> watched;
  {
    MenuItems items(host.fileItems(uris({file("a.png")})));
    watchAll(items.nodes(), watched);
  }
  ASSERT_GT(watched.size(), 20u);
  for (const auto& item : watched) EXPECT_EQ(*item, nullptr);
}

TEST_F(MenuProviderTest, NoMenuWhenEverySectionIsOff) {
  Config config = ConfigStore::defaults();
  config.showNewFile = config.showTerminal = config.showOpenWith = config.showCopyPath = config.showCutPaste =
      config.showImageTools = config.showOmbrix = false;
  ASSERT_TRUE(ConfigStore::save(config));
  EXPECT_EQ(host.fileItems(uris({file("a.png")})), nullptr);
  EXPECT_EQ(host.folderItems(uri(work.path())), nullptr);
}

TEST_F(MenuProviderTest, ItemsAwayFromTheLocalFileSystemGetNoMenu) {
  saveConfig();
  const std::string local = uri(file("local.png"));
  const std::vector<std::vector<std::string>> selections = {
      {"sftp://example.com/home/user/a.png"},
      {"trash:///a.png"},
      {"recent:///file%3A%2F%2F%2Ftmp%2Fa.png"},
      {"file://otherhost/tmp/a.png"},
      {local, "sftp://example.com/b.png"},  // one remote item is enough
      {"sftp://example.com/b.png", local},
      {},
  };
  for (const auto& selection : selections)
    EXPECT_EQ(host.fileItems(selection), nullptr) << (selection.empty() ? "nothing" : selection.front());
  for (const char* folder : {"trash:///", "sftp://example.com/home/user", "recent:///", "network:///", "not a uri"})
    EXPECT_EQ(host.folderItems(folder), nullptr) << folder;
  // The same local item still gets its menu.
  EXPECT_FALSE(MenuItems(host.fileItems({local})).empty());
}

// The module speaks the file manager's language through its own text domain and leaves the
// host's own domain as it was.
TEST_F(MenuProviderTest, MenusInTheHostsLanguageLeaveItsTextDomain) {
  saveConfig();
  setenv("TDL_LOCALEDIR", TDL_BUILD_LOCALEDIR, 1);
  ASSERT_NE(setlocale(LC_MESSAGES, "en_US.UTF-8"), nullptr) << "run scripts/install-deps.sh";
  EXPECT_STREQ(textdomain(nullptr), "messages") << "the module loaded already, and set the domain then";
  textdomain("host-own-domain");
  MenuItems items(host.fileItems(uris({file("a.png")})));
  EXPECT_EQ(topLabels(items), (std::vector<std::string>{"Open a Terminal in This Folder", "Copy Path", "Image Tools", "Mark to Move"}));
  EXPECT_STREQ(textdomain(nullptr), "host-own-domain");
}

size_t startsLogged() { return size_t(std::ranges::count(TestSupport::loggedMessages(), "extension started")); }

// The extension starts with the first menu of the module's life (here, of the test process's),
// never once per menu.
TEST_F(MenuProviderTest, ExtensionStartsOncePerModuleLoad) {
  saveConfig();
  const size_t before = startsLogged();
  for (int i = 0; i < 3; ++i) {
    MenuItems itemsMenu(host.fileItems(uris({file("a.txt")})));
    MenuItems folderMenu(host.folderItems(uri(work.path())));
    EXPECT_FALSE(itemsMenu.empty() || folderMenu.empty());
  }
  const size_t after = startsLogged();
  EXPECT_GE(after, 1u);
  EXPECT_LE(after - before, 1u);
  EXPECT_TRUE(std::filesystem::is_directory(Paths::templates()));
}

}  // namespace
