/*
 * Compares the menus that the loaded module hands to the file manager with the JSON that `tandrel
 * menu` prints for the same target, by reducing both trees to one indented list of labels. A test
 * first saves a config, then asks the provider for the items or the folder menu and wraps the
 * result in MenuItems, which reads it into nodes and later frees the list. Config, cut list and
 * templates sit in storage shared with the command, so both sides answer from the same state.
 * Other cases cover when no menu may appear, the release of items and the logged start of the
 * extension.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <algorithm>
#include <memory>
#include <set>

#include "actions/cut_list.h"
#include "nautilus_fixture.h"
#include "storage/config_store.h"
#include "storage/log.h"
#include "storage/paths.h"
#include "support/logged.h"

namespace {

using NautilusHarness::FileList;
using NautilusHarness::MenuItems;
using NautilusHarness::Node;
using NautilusHarness::outline;

// Depth-first walk that mirrors the harness's own outline: a child gets two more spaces than its
// parent. The two forms are compared as plain strings, so a change of indent has to be made in
// both.
void outlineInto(const nlohmann::json& entries, const std::string& indent, std::vector<std::string>& lines) {
  for (const auto& entry : entries) {
    // Skipped before `title` is read, because at() throws on a missing key.
    if (entry.value("separator", false)) continue;
    lines.push_back(indent + entry.at("title").get<std::string>());
    // The key must be present, but anything other than an array, such as null, marks an entry
    // without children.
    if (entry.at("submenu").is_array()) outlineInto(entry.at("submenu"), indent + "  ", lines);
  }
}

// `tandrel menu --json` in the outline form of the harness, separators left out.
std::vector<std::string> outlineOfJSON(const std::string& text) {
  std::vector<std::string> lines;
  const auto menu = nlohmann::json::parse(text);
  // A JSON null stands for no menu and gives an empty outline, just as a null item list gives no
  // nodes.
  if (!menu.is_null()) outlineInto(menu, "", lines);
  return lines;
}

// First level only, so a test can spell out the sections and their order without repeating the
// submenus.
std::vector<std::string> topLabels(const MenuItems& items) {
  std::vector<std::string> labels;
  for (const auto& node : items.nodes()) labels.push_back(node.label);
  return labels;
}

// Every name is unique and has the prefix.
void checkNames(const std::vector<Node>& nodes, const std::string& prefix, std::set<std::string>& seen) {
  for (const auto& node : nodes) {
    EXPECT_TRUE(node.name.starts_with(prefix)) << node.name;
    // The set is shared by the whole recursion, so a name repeated in another submenu or on
    // another level fails too, not just one repeated among siblings.
    EXPECT_TRUE(seen.insert(node.name).second) << "name used twice: " << node.name;
    checkNames(node.submenu, prefix, seen);
  }
}

std::vector<std::string> withPaths(std::vector<std::string> arguments, const std::vector<std::filesystem::path>& paths) {
  for (const auto& path : paths) arguments.push_back(path.string());
  return arguments;
}

class MenuProviderTest : public NautilusModuleTest {
 protected:
  // Ombrix's presence depends on the machine; the other sections are on.
  void saveConfig(std::vector<std::string> editors = {}) {
    Config config;
    config.showOmbrix = false;
    config.editors = std::move(editors);
    // ASSERT_TRUE returns from this helper only; after a failed save the calling test is marked
    // failed but runs on.
    ASSERT_TRUE(ConfigStore::save(config));
  }
};

TEST_F(MenuProviderTest, ItemsMenuIsTheCommandsMenuWithoutSeparators) {
  saveConfig();
  // A space, a leading dash, curly quotes and a line break: names that break when paths are split,
  // joined or parsed carelessly.
  const std::vector<std::filesystem::path> selection = {file("a b.txt"), file("-封面 “1”.png"), file("第\n二.md")};
  FileList files(selection);
  MenuItems items(nautilus_menu_provider_get_file_items(provider, files.get()));

  EXPECT_EQ(topLabels(items), (std::vector<std::string>{"在这里打开终端", "拷贝路径", "图片", "剪切"}));
  // The "--" goes before the paths because one of the file names starts with a dash and could be
  // taken for an option.
  const auto command = runTandrel(withPaths({"menu", "--json", "--kind", "items", "--target", work.path(), "--"}, selection));
  ASSERT_EQ(command.status, 0) << command.err;
  EXPECT_EQ(outline(items.nodes()), outlineOfJSON(command.out));
  // The picture tools: 14 entries, their three separators dropped.
  EXPECT_EQ(items.nodes()[2].submenu.size(), 14u);

  std::set<std::string> names;
  checkNames(items.nodes(), "Tandrel-items-", names);
}

TEST_F(MenuProviderTest, FolderMenuIsTheCommandsMenuWithApplicationNames) {
  // The underscore in the name matters. GTK reads a single one as a mnemonic mark, so the module
  // has to double it: "Stand__in" reads back as "Stand_in", while an undoubled "Stand_in" would
  // read back as "Standin".
  const auto editor = file("stand-in.desktop", "[Desktop Entry]\nType=Application\nName=Stand_in 编辑器\nExec=/bin/true %F\n");
  TestSupport::writeFile(Paths::templates() / "my_note.txt", "");
  // With its underscores left undoubled this name would read back as "_init_.py", which the
  // comparison with the command's outline would catch.
  TestSupport::writeFile(Paths::templates() / "__init__.py", "");
  saveConfig({editor.string()});
  // One cut file is what makes the paste entry appear with a count of 1.
  Actions::setCut({file("cut me.txt")});
  const auto folder = work.path() / "目标 “文件夹”";
  std::filesystem::create_directory(folder);

  NautilusFileInfo* current = NautilusHarness::fileInfoForPath(folder);
  MenuItems items(nautilus_menu_provider_get_background_items(provider, current));
  g_object_unref(current);

  EXPECT_EQ(topLabels(items),
            (std::vector<std::string>{"新建文件", "在这里打开终端", "用…打开", "拷贝路径", "粘贴到这里（1 项）"}));
  // find() throws when a label on the path is missing, so not throwing is the check.
  EXPECT_NO_THROW(items.find({"用…打开", "Stand_in 编辑器"}));
  EXPECT_NO_THROW(items.find({"新建文件", "my_note.txt"}));
  const auto command = runTandrel({"menu", "--json", "--kind", "container", "--target", folder.string()});
  ASSERT_EQ(command.status, 0) << command.err;
  EXPECT_EQ(outline(items.nodes()), outlineOfJSON(command.out));

  std::set<std::string> names;
  checkNames(items.nodes(), "Tandrel-folder-", names);
}

void watchAll(const std::vector<Node>& nodes, std::vector<std::unique_ptr<gpointer>>& watched) {
  for (const auto& node : nodes) {
    // GLib keeps the address of each cell and writes null there when the item is finalized. The
    // cells are allocated one by one so that growth of the vector doesn't move them.
    watched.push_back(std::make_unique<gpointer>(node.item));
    g_object_add_weak_pointer(G_OBJECT(node.item), watched.back().get());
    watchAll(node.submenu, watched);
  }
}

// Nautilus drops the list it was given; every item, submenus' included, must go with it.
TEST_F(MenuProviderTest, DroppedMenusReleaseAllTheirItems) {
  saveConfig();
  FileList files(std::vector<std::filesystem::path>{file("a.png")});
  std::vector<std::unique_ptr<gpointer>> watched;
  {
    // The inner scope ends the life of the list while the watched cells, declared outside it, live
    // on to be read.
    MenuItems items(nautilus_menu_provider_get_file_items(provider, files.get()));
    watchAll(items.nodes(), watched);
  }
  // Guards against a loop over few or no items, which would pass without proving anything.
  ASSERT_GT(watched.size(), 20u);
  for (const auto& item : watched) EXPECT_EQ(*item, nullptr);
}

TEST_F(MenuProviderTest, NoMenuWhenEverySectionIsOff) {
  Config config;
  config.showNewFile = config.showTerminal = config.showOpenWith = config.showCopyPath = config.showCutPaste =
      config.showImageTools = config.showOmbrix = false;
  ASSERT_TRUE(ConfigStore::save(config));
  FileList files(std::vector<std::filesystem::path>{file("a.png")});
  NautilusFileInfo* current = NautilusHarness::fileInfoForPath(work.path());

  // A null GList is the empty list, so nullptr is the provider's way to offer nothing.
  EXPECT_EQ(nautilus_menu_provider_get_file_items(provider, files.get()), nullptr);
  EXPECT_EQ(nautilus_menu_provider_get_background_items(provider, current), nullptr);
  g_object_unref(current);
}

TEST_F(MenuProviderTest, ItemsAwayFromTheLocalFileSystemGetNoMenu) {
  // The sections are switched on, so a missing menu below is due to the location and not to the
  // config.
  saveConfig();
  const std::string local = "file://" + file("local.png").string();
  const std::vector<std::vector<std::string>> selections = {
      {"sftp://example.com/home/user/a.png"},
      {"trash:///a.png"},
      {"recent:///file%3A%2F%2F%2Ftmp%2Fa.png"},
      {local, "sftp://example.com/b.png"},  // one remote item is enough
      {"sftp://example.com/b.png", local},
  };
  for (const auto& uris : selections) {
    FileList files(uris);
    EXPECT_EQ(nautilus_menu_provider_get_file_items(provider, files.get()), nullptr) << uris.front();
  }
  for (const char* uri : {"trash:///", "sftp://example.com/home/user", "recent:///", "network:///"}) {
    NautilusFileInfo* folder = NautilusHarness::fileInfoForUri(uri);
    EXPECT_EQ(nautilus_menu_provider_get_background_items(provider, folder), nullptr) << uri;
    g_object_unref(folder);
  }
  // The same local item still gets its menu.
  FileList files(std::vector<std::string>{local});
  // The temporary MenuItems frees the list at the end of this statement.
  EXPECT_FALSE(MenuItems(nautilus_menu_provider_get_file_items(provider, files.get())).empty());
}

size_t startsLogged() { return size_t(std::ranges::count(TestSupport::loggedMessages(), "extension started")); }

// The extension starts with the first menu of the module's life (here, of the test process's),
// never once per menu.
TEST_F(MenuProviderTest, ExtensionStartsOncePerModuleLoad) {
  saveConfig();
  // An earlier test in the same process may have started the extension already, so the change is
  // measured: 0 in that case, 1 if the first menu is built here. A start per menu would give 6,
  // from three rounds of two menus.
  const size_t before = startsLogged();
  FileList files(std::vector<std::filesystem::path>{file("a.txt")});
  NautilusFileInfo* current = NautilusHarness::fileInfoForPath(work.path());
  for (int i = 0; i < 3; ++i) {
    MenuItems itemsMenu(nautilus_menu_provider_get_file_items(provider, files.get()));
    MenuItems folderMenu(nautilus_menu_provider_get_background_items(provider, current));
    EXPECT_FALSE(itemsMenu.empty() || folderMenu.empty());
  }
  g_object_unref(current);

  const size_t after = startsLogged();
  EXPECT_GE(after, 1u);
  EXPECT_LE(after - before, 1u);
  EXPECT_TRUE(std::filesystem::is_directory(Paths::templates()));
}

}  // namespace
