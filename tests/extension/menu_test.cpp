/*
 * Checks the menu built for a selection and a folder: which entries appear for a menu kind, in
 * what order, and with which titles, tags, actions and images. The fixture saves a configuration
 * and builds the menu from the selection as it stands at the call, so a test changes files,
 * switches or selection and then asks again. Entries are found by title, and tags are compared
 * with a base of 10000 for the items menu and 0 for the folder menus. The last test leaves the
 * fixture out and gives the builder made-up paths directly.
 */
#include <algorithm>
#include <filesystem>
#include <string_view>

#include "actions/cut_list.h"
#include "extension/menu_builder.h"
#include "extension_fixture.h"
#include "storage/config_store.h"
#include "storage/paths.h"

namespace {

// An absent menu gives an empty list, the same as a menu without items, so tests that care about
// the difference check the optional itself.
std::vector<std::string> titles(const std::optional<Menu>& menu) {
  std::vector<std::string> out;
  if (menu)
    for (const auto& item : menu->items) out.push_back(item.separator ? "---" : item.title);
  return out;
}

// The title by value: GCC 14 takes a temporary string bound to a reference parameter for a
// reference the result may dangle into.
const MenuItem& entry(const Menu& menu, std::string_view title) {
  // The returned reference points into the menu passed in, so callers keep that menu in a local,
  // or read the field before the temporary menu dies at the end of the expression. With equal
  // titles the first one wins.
  for (const auto& item : menu.items)
    if (item.title == title) return item;
  // Throwing ends the test with the missing title, and lets a test assert absence with
  // EXPECT_THROW.
  throw std::runtime_error("no entry " + std::string(title));
}

class MenuTest : public ExtensionTest {
 protected:
  // Two existing editors that open folders too, a text file and a picture selected, three cut
  // items.
  void SetUp() override {
    editorA = file("a/kate");
    editorB = file("b/code");
    // The picture has an upper-case extension and is the only one selected, so the 图片 entry
    // expected below also shows that the extension is matched whatever its case.
    selection = {file("notes.txt"), file("photo.PNG")};
    // Three existing items give the count in "粘贴到这里（3 项）"; a folder counts like a file.
    Actions::setCut({file("c1"), file("c2"), folder("c3")});
    // Ombrix is installed in data folders of the test's own, whatever the machine has.
    setenv("XDG_DATA_HOME", (work / "data").c_str(), 1);
    // Nothing is put in this folder here, so the desktop entry written below is the only Ombrix a
    // test starts with.
    setenv("XDG_DATA_DIRS", (work / "no-data").c_str(), 1);
    file("data/applications/ombrix.desktop");
  }
  // The two editors are set before the change runs, so a test can replace them or touch only the
  // switches. Without an argument the std::function is empty and is skipped.
  void configure(const std::function<void(Config&)>& change = {}) {
    saveConfig([&](Config& config) {
      config.editors = {editorA.string(), editorB.string()};
      if (change) change(config);
    });
  }
  std::optional<Menu> menu(MenuKind kind) { return extension(selection, work.path()).menu(kind); }

  std::filesystem::path editorA, editorB;
  std::vector<std::filesystem::path> selection;
};

TEST_F(MenuTest, SectionsFollowKindAndSwitches) {
  const std::string ombrix = "发送到 Ombrix";
  // An empty title to remove matches nothing in the lists, so such a row expects the full menu.
  const auto without = [](std::vector<std::string> list, const std::string& gone) {
    std::erase(list, gone);
    std::erase(list, std::string());
    return list;
  };
  // These are the full lists in menu order with all switches on. The folder list has 新建文件 and the
  // paste entry where the items list has 图片, Ombrix and 剪切.
  const std::vector<std::string> items = {"在这里打开终端", "用…打开", "拷贝路径", "图片", ombrix, "剪切"};
  const std::vector<std::string> folder = {"新建文件", "在这里打开终端", "用…打开", "拷贝路径", "粘贴到这里（3 项）"};

  // One switch to turn off, and the title that must vanish from the items menu and from the folder
  // menus. A null switch is the case with everything on; an empty title means the switch changes
  // nothing in that menu.
  struct Row {
    bool Config::*off;
    std::string itemsGone, folderGone;
  };
  const std::vector<Row> rows = {
      {nullptr, "", ""},
      {&Config::showNewFile, "", "新建文件"},
      {&Config::showTerminal, "在这里打开终端", "在这里打开终端"},
      {&Config::showOpenWith, "用…打开", "用…打开"},
      {&Config::showCopyPath, "拷贝路径", "拷贝路径"},
      {&Config::showCutPaste, "剪切", "粘贴到这里（3 项）"},
      {&Config::showImageTools, "图片", ""},
      {&Config::showOmbrix, ombrix, ""},
  };
  for (const Row& row : rows) {
    // The expected lists lack one title at most, so a switch turned off for one row must be on
    // again in the next.
    configure([&](Config& config) {
      if (row.off) config.*(row.off) = false;
    });
    EXPECT_EQ(titles(menu(MenuKind::items)), without(items, row.itemsGone)) << row.itemsGone;
    // The three folder kinds must show the same entries.
    for (MenuKind kind : {MenuKind::container, MenuKind::sidebar, MenuKind::toolbar})
      EXPECT_EQ(titles(menu(kind)), without(folder, row.folderGone)) << int(kind);
  }
}

TEST_F(MenuTest, SendToOmbrixOnlyWhileItsDesktopEntryIsThere) {
  configure();
  // Builds the menu anew at each call without saving the configuration again, so the answers below
  // can differ only through the files on disk.
  const auto shown = [&] {
    const auto items = titles(menu(MenuKind::items));
    return std::find(items.begin(), items.end(), "发送到 Ombrix") != items.end();
  };
  EXPECT_TRUE(shown());
  std::filesystem::remove(work / "data/applications/ombrix.desktop");
  EXPECT_FALSE(shown());
  file("no-data/applications/ombrix.desktop");  // a system-wide entry counts too
  EXPECT_TRUE(shown());
}

TEST_F(MenuTest, NoEntryMeansNoMenu) {
  // All seven switches are off, so no kind has a section left, and the result must be an absent
  // menu rather than an empty one.
  configure([](Config& config) {
    config.showNewFile = config.showTerminal = config.showOpenWith = config.showCopyPath = false;
    config.showCutPaste = config.showImageTools = config.showOmbrix = false;
  });
  for (MenuKind kind : {MenuKind::items, MenuKind::container, MenuKind::sidebar, MenuKind::toolbar})
    EXPECT_FALSE(menu(kind).has_value()) << int(kind);

  // Now showNewFile is the one switch left on, which is not enough for the items menu.
  configure([](Config& config) {
    config.showTerminal = config.showOpenWith = config.showCopyPath = false;
    config.showCutPaste = config.showImageTools = config.showOmbrix = false;
  });
  EXPECT_FALSE(menu(MenuKind::items).has_value()) << "the items menu never holds the new-file section";
}

TEST_F(MenuTest, TemplatesAreCappedAtFortyInListOrder) {
  // The numbers are not padded, so plain text order would put "T 10.txt" before "T 2.txt"; the
  // checks below tell the two orders apart. Five templates more than the limit show where the list
  // is cut.
  for (int i = 1; i <= 45; ++i) TestSupport::writeFile(Paths::templates() / ("T " + std::to_string(i) + ".txt"), "");
  configure();
  const auto built = menu(MenuKind::container);
  const MenuItem& parent = entry(*built, "新建文件");
  EXPECT_EQ(parent.action, Action::noop);
  EXPECT_EQ(parent.tag, 0);
  ASSERT_EQ(parent.submenu->items.size(), 40u);
  // Sorted numerically: "T 1.txt", "T 2.txt" … "T 40.txt"; no defaults beside user templates.
  EXPECT_EQ(parent.submenu->items[0].title, "T 1.txt");
  EXPECT_EQ(parent.submenu->items[1].title, "T 2.txt");
  EXPECT_EQ(parent.submenu->items[9].title, "T 10.txt");
  EXPECT_EQ(parent.submenu->items[39].title, "T 40.txt");
  for (size_t i = 0; i < 40; ++i) {
    // Tags count up from 1000 by position in the list: "T 1.txt" has 1000 and "T 40.txt" has 1039.
    EXPECT_EQ(parent.submenu->items[i].tag, 1000 + long(i));
    EXPECT_EQ(parent.submenu->items[i].action, Action::newFile);
    EXPECT_EQ(parent.submenu->items[i].image, (MenuImage{MenuImage::Kind::symbol, "doc"}));
  }
}

TEST_F(MenuTest, EditorsThatDoNotExistAreLeftOutAndTwentyAreShown) {
  // The missing editor comes first on purpose: positions are counted after it is dropped, so kate
  // gets 2000 and not 2001.
  configure([&](Config& config) { config.editors = {(work / "gone.app").string(), editorA.string(), editorB.string()}; });
  for (MenuKind kind : {MenuKind::items, MenuKind::container}) {
    // The items menu adds 10000 to the same tags, so kate is 12000 there and 2000 in the container
    // menu.
    const long base = kind == MenuKind::items ? 10000 : 0;
    const auto built = menu(kind);
    const MenuItem& parent = entry(*built, "用…打开");
    ASSERT_EQ(parent.submenu->items.size(), 2u);
    EXPECT_EQ(parent.submenu->items[0].title, "kate");
    EXPECT_EQ(parent.submenu->items[0].tag, base + 2000);
    EXPECT_EQ(parent.submenu->items[1].tag, base + 2001);
    EXPECT_EQ(parent.submenu->items[1].image, (MenuImage{MenuImage::Kind::application, editorB.string()}));
  }

  // One missing editor and 25 existing ones: the limit of twenty applies after the missing one is
  // dropped. The last one shown is therefore E19 at position 19, with tag 10000 + 2000 + 19 =
  // 12019.
  configure([&](Config& config) {
    config.editors = {(work / "gone.app").string()};
    for (int i = 0; i < 25; ++i) config.editors.push_back(file("E" + std::to_string(i)).string());
  });
  const auto built = menu(MenuKind::items);
  const MenuItem& parent = entry(*built, "用…打开");
  ASSERT_EQ(parent.submenu->items.size(), 20u);
  EXPECT_EQ(parent.submenu->items[19].title, "E19");
  EXPECT_EQ(parent.submenu->items[19].tag, 12019);
}

// An entry whose program is not installed would do nothing when clicked: it is not offered, and
// the editors keep their positions among the installed ones.
TEST_F(MenuTest, DesktopEntriesWhoseProgramIsMissingAreNotOffered) {
  // Writes a desktop entry that declares it opens folders, so that the program named in the keys
  // is what decides whether it is offered. The file name also serves as the Name.
  const auto desktopEntry = [&](const std::string& name, const std::string& keys) {
    return file(name, "[Desktop Entry]\nType=Application\nName=" + name + "\nMimeType=inode/directory;\n" + keys + "\n")
        .string();
  };
  const auto broken = desktopEntry("broken.desktop", "Exec=tandrel-no-such-editor %F");
  // The program in Exec exists here; the missing one in TryExec is enough to rule the entry out.
  const auto triedOut = desktopEntry("tried.desktop", "TryExec=tandrel-no-such-editor\nExec=sh");
  const auto working = desktopEntry("working.desktop", "Exec=sh -c true");
  const auto terminal = desktopEntry("terminal.desktop", "Exec=tandrel-no-such-terminal");
  configure([&](Config& config) {
    config.editors = {broken, triedOut, working};
    config.terminal = terminal;
  });
  const auto built = menu(MenuKind::container);
  const MenuItem& parent = entry(*built, "用…打开");
  ASSERT_EQ(parent.submenu->items.size(), 1u);
  EXPECT_EQ(parent.submenu->items[0].title, "working.desktop");
  // The third configured editor is the first installed one, so it takes the first tag.
  EXPECT_EQ(parent.submenu->items[0].tag, 2000);
  EXPECT_THROW(entry(*built, "在这里打开终端"), std::runtime_error);

  // Any other terminal path is used as configured; its failed start is logged.
  for (const auto& other : {(work / "no-such-terminal").string(), (work / "gone.desktop").string()}) {
    // Neither path exists. A desktop file that is gone is still offered, unlike the one above that
    // can be read and names a missing program.
    configure([&](Config& config) { config.terminal = other; });
    EXPECT_NO_THROW(entry(*menu(MenuKind::container), "在这里打开终端")) << other;
  }
}

TEST_F(MenuTest, TagsOfBothBases) {
  configure();
  for (MenuKind kind : {MenuKind::items, MenuKind::container}) {
    const long base = kind == MenuKind::items ? 10000 : 0;
    const auto built = menu(kind);
    EXPECT_EQ(entry(*built, "在这里打开终端").tag, base);
    const MenuItem& copy = entry(*built, "拷贝路径");
    EXPECT_EQ(copy.tag, base);
    EXPECT_EQ(titles(*copy.submenu),
              (std::vector<std::string>{"完整路径", "以 ~ 开头的路径", "名称", "终端里可用的路径"}));
    // The four ways to copy a path are numbered from 3001, not 3000: 3001 to 3004 in the container
    // menu, 13001 to 13004 in the items menu.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(copy.submenu->items[i].tag, base + 3001 + long(i));
  }
  const auto items = menu(MenuKind::items);
  EXPECT_EQ(entry(*items, "剪切").tag, 10000);
  EXPECT_EQ(entry(*menu(MenuKind::container), "粘贴到这里（3 项）").tag, 0);
}

TEST_F(MenuTest, ImageSubmenuHasEveryToolWithItsCode) {
  configure();
  const auto built = menu(MenuKind::items);
  const MenuItem& images = entry(*built, "图片");
  EXPECT_EQ(images.tag, 10000);
  EXPECT_EQ(images.image, (MenuImage{MenuImage::Kind::symbol, "photo"}));
  // Titles in menu order with the code of each tool. The zeros beside "---" are placeholders that
  // are not compared.
  const std::vector<std::pair<std::string, long>> expected = {
      {"转为 PNG", 1},     {"转为 JPG", 2},         {"转为 HEIC", 3},      {"转为 AVIF", 4},
      {"---", 0},          {"缩小到 50%", 11},      {"缩小到 25%", 12},    {"长边缩到 2048", 13},
      {"长边缩到 1024", 14}, {"长边缩到 512", 15},    {"---", 0},            {"导出 @1x @2x @3x", 21},
      {"生成 icns 图标", 22}, {"---", 0},             {"拷贝尺寸", 31},      {"拷贝 Base64", 32},
      {"拷贝 Data URI", 33},
  };
  ASSERT_EQ(images.submenu->items.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const MenuItem& item = images.submenu->items[i];
    if (expected[i].first == "---") {
      EXPECT_TRUE(item.separator) << i;
      // For a separator just the flag counts; its title, action and tag are left unchecked.
      continue;
    }
    EXPECT_EQ(item.title, expected[i].first);
    EXPECT_EQ(item.action, Action::imageAction);
    // The tag is the items base 10000, plus 4000 for picture tools, plus the code: "缩小到 50%" with
    // code 11 gives 14011.
    EXPECT_EQ(item.tag, 14000 + expected[i].second);
  }
}

TEST_F(MenuTest, PicturesAndCutItemsAreLookedAtAfresh) {
  configure();
  // No picture is left: one file has another extension and one has none.
  selection = {file("a.txt"), file("README")};
  const auto top = titles(menu(MenuKind::items));
  EXPECT_EQ(std::count(top.begin(), top.end(), "图片"), 0);

  // The cut list itself is not changed and still names c1. The count falls to 2 because only items
  // that still exist are counted.
  std::filesystem::remove(work / "c1");
  EXPECT_EQ(titles(menu(MenuKind::container)).back(), "粘贴到这里（2 项）");
  // With the last two gone the paste entry disappears altogether instead of showing 0, which
  // leaves 拷贝路径 as the last entry. The folder c3 is empty, so remove() can delete it.
  std::filesystem::remove(work / "c2");
  std::filesystem::remove(work / "c3");
  EXPECT_EQ(titles(menu(MenuKind::container)).back(), "拷贝路径");
}

}  // namespace

namespace {

// The builder alone: nothing named in its inputs exists, so whatever it showed from the disk
// would differ from what the inputs say.
TEST(MenuBuilder, BuildsFromItsInputsAlone) {
  MenuBuilder::Inputs folderInputs;
  folderInputs.kind = MenuKind::container;
  folderInputs.config = ConfigStore::defaults();
  // The templates must come out in the order given, here "Notiz.md" before "b.txt"; the builder
  // does not sort them.
  folderInputs.templates = {"/nowhere/Notiz.md", "/nowhere/b.txt"};
  // A path and a title: the path goes into the image, and the title is shown as given, without
  // reading the desktop file.
  folderInputs.editors = {{"/nowhere/e.desktop", "Editor X"}};
  folderInputs.terminalOffered = true;
  folderInputs.cutCount = 2;
  const std::optional<Menu> folderMenu = MenuBuilder::buildMenu(folderInputs);
  ASSERT_TRUE(folderMenu);
  EXPECT_EQ(titles(folderMenu), (std::vector<std::string>{"新建文件", "在这里打开终端", "用…打开", "拷贝路径",
                                                          "粘贴到这里（2 项）"}));
  EXPECT_EQ(titles(*folderMenu->items[0].submenu), (std::vector<std::string>{"Notiz.md", "b.txt"}));
  const MenuItem& editor = folderMenu->items[2].submenu->items.at(0);
  EXPECT_EQ(editor.title, "Editor X");
  EXPECT_EQ(editor.image, (MenuImage{MenuImage::Kind::application, "/nowhere/e.desktop"}));

  // The templates and the cut count stay set in the copy, so the result also shows that the items
  // menu ignores them: no 新建文件, and 剪切 instead of the paste entry.
  MenuBuilder::Inputs itemsInputs = folderInputs;
  itemsInputs.kind = MenuKind::items;
  // There is no such file to open, so the name alone must make it a picture.
  itemsInputs.selection = {"/nowhere/p.png"};
  itemsInputs.terminalOffered = false;
  itemsInputs.ombrixInstalled = true;
  EXPECT_EQ(titles(MenuBuilder::buildMenu(itemsInputs)),
            (std::vector<std::string>{"用…打开", "拷贝路径", "图片", "发送到 Ombrix", "剪切"}));

  // Selection, templates and editors are empty. With the copy-path switch off as well no section
  // remains, and the result is an absent menu.
  MenuBuilder::Inputs nothing;
  nothing.config = ConfigStore::defaults();
  nothing.config.showCopyPath = false;
  EXPECT_FALSE(MenuBuilder::buildMenu(nothing));
}

}  // namespace
