#include <gtest/gtest.h>

#include "host_fixture.h"
#include "storage/config_store.h"
#include "storage/log.h"
#include "storage/paths.h"

namespace {

using HostModules::MenuItems;


using TestSupport::noChildren;
using TestSupport::splitAtNul;

class ActivationTest : public HostModuleTest {
 protected:
  ActivationTest() {
    Config config = ConfigStore::defaults();
    config.showOmbrix = false;
    config.editors = {};
    EXPECT_TRUE(ConfigStore::save(config));
    // A new file is revealed over the session bus; keep the tests away from the user's desktop.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    setenv("XDG_RUNTIME_DIR", records.path().c_str(), 1);
  }

  // Makes the module start the stand-in that records its arguments instead of `tandrel`.
  std::filesystem::path recordArguments() {
    const auto record = records.path() / "arguments";
    setenv("TANDREL_COMMAND", ARGV_RECORDER, 1);
    setenv("TANDREL_RECORD", record.c_str(), 1);
    return record;
  }

  TestSupport::TempDir records;
};

// Choosing an item starts `tandrel run ACTION:TAG` with the menu's kind, target and selection,
// and the started program's work is that of the command. The items menu's target is the folder
// of the first selected item (as in search results, the items may lie in several folders).
TEST_F(ActivationTest, CopyPathStartsTheCommandThatPrintsThePaths) {
  const auto folder = work.path() / "子 文件夹";
  const std::vector<std::filesystem::path> selection = {file("子 文件夹/a b.txt"), file("-x “引号”.txt"),
                                                        file("第\n二.md")};
  struct Case {
    bool itemsMenu;
    std::vector<std::string> expectedTail;  // after argv[0]
    std::string printed;
  };
  std::vector<std::string> itemsTail = {"run",     "copyPath:13001", "--kind", "items", "--target",
                                       folder.string(), "--seen", "完整路径", "--host",       host.name, "--"};
  std::string itemsPrinted;
  for (const auto& path : selection) {
    itemsTail.push_back(path.string());
    itemsPrinted += path.string() + "\n";
  }
  const Case cases[] = {
      {true, itemsTail, itemsPrinted},
      {false,
       {"run", "copyPath:3001", "--kind", "container", "--target", folder.string(), "--seen", "完整路径", "--host", host.name, "--"},
       folder.string() + "\n"},
  };

  for (const auto& test : cases) {
    const auto record = recordArguments();
    std::filesystem::remove(record);
    MenuItems items(test.itemsMenu ? host.fileItems(uris(selection)) : host.folderItems(uri(folder)));

    host.activate(items.find({"拷贝路径", "完整路径"}).item);
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(record); })) << "the command was not started";
    auto recorded = splitAtNul(TestSupport::readFile(record));
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ(recorded.front(), ARGV_RECORDER);
    EXPECT_EQ(std::vector<std::string>(recorded.begin() + 1, recorded.end()), test.expectedTail);
    EXPECT_TRUE(noChildren());

    // The same arguments given to the real command, told to print instead of using the clipboard.
    recorded.front() = TANDREL_COMMAND_PATH;
    recorded.insert(recorded.begin() + 2, "--print");
    const auto printed = runProgram(recorded, TestSupport::captured);
    EXPECT_EQ(printed.status, 0) << printed.err;
    EXPECT_EQ(printed.out, test.printed);
  }
}

// A template's tag is its place in the template list, which the command reads again: one added
// between the menu and the click takes the place, and the command refuses instead of making it.
TEST_F(ActivationTest, ATemplateAddedBeforeTheClickMakesNothing) {
  const auto record = recordArguments();
  std::filesystem::remove(record);
  MenuItems items(host.folderItems(uri(work.path())));
  host.activate(items.find({"新建文件", "Markdown.md"}).item);
  ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(record); })) << "the command was not started";
  auto recorded = splitAtNul(TestSupport::readFile(record));
  ASSERT_FALSE(recorded.empty());

  TestSupport::writeFile(Paths::templates() / "A.html", "");
  recorded.front() = TANDREL_COMMAND_PATH;
  const auto ran = runProgram(recorded, TestSupport::captured);
  EXPECT_EQ(ran.status, 1) << ran.err;
  EXPECT_NE(ran.err.find("“Markdown.md”不在原来的位置"), std::string::npos) << ran.err;
  for (const auto& entry : std::filesystem::directory_iterator(work.path()))
    EXPECT_FALSE(entry.path().filename().string().starts_with("未命名")) << entry.path();
  EXPECT_TRUE(noChildren());
}

// A selection far past what the kernel lets a program be started with goes to `tandrel run` on its
// standard input, and the command works on every item.
TEST_F(ActivationTest, TwoHundredThousandSelectedFilesReachTheCommand) {
  // Every module hands its choice to the same code, and 200,000 files take a while to make.
  if (host.name != "nautilus") GTEST_SKIP() << "run through the Nautilus module only";
  const auto folder = work.path() / "many";
  std::filesystem::create_directory(folder);
  std::vector<std::filesystem::path> selection;
  std::string expectedInput, expectedPrinted;
  for (int i = 0; i < 200000; ++i) {
    selection.push_back(folder / ("f" + std::to_string(i)));
    TestSupport::writeFile(selection.back(), "");
    expectedInput += selection.back().string() + '\0';
    expectedPrinted += selection.back().string() + '\n';
  }
  const auto record = recordArguments();
  MenuItems items(host.fileItems(uris(selection)));

  host.activate(items.find({"拷贝路径", "完整路径"}).item);
  ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(record); })) << "the command was not started";
  auto recorded = splitAtNul(TestSupport::readFile(record));
  ASSERT_FALSE(recorded.empty());
  EXPECT_EQ(std::vector<std::string>(recorded.begin() + 1, recorded.end()),
            (std::vector<std::string>{"run", "copyPath:13001", "--kind", "items", "--target", folder.string(), "--seen", "完整路径", "--host",
                                      host.name, "--paths-from", "-", "--path-count", "200000", "--"}));
  const auto input = record.string() + ".input";
  EXPECT_TRUE(TestSupport::readFile(input) == expectedInput) << "the paths on standard input differ";
  EXPECT_TRUE(noChildren());

  recorded.front() = TANDREL_COMMAND_PATH;
  recorded.insert(recorded.begin() + 2, "--print");
  const auto printed = runProgram(recorded, {std::nullopt, {}, true, input});
  EXPECT_EQ(printed.status, 0) << printed.err;
  EXPECT_TRUE(printed.out == expectedPrinted) << "printed " << printed.out.size() << " bytes";
}

size_t count(const std::string& text, const std::string& part) {
  size_t found = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
  return found;
}

// With a command that cannot be started, every start shows in the log and to the user (an alert,
// which also reaches the file manager's standard error): submenu parents start nothing, each leaf
// one command, and the file manager carries on. A long selection, which goes on standard input,
// fails the same way.
TEST_F(ActivationTest, OnlyLeavesStartTheCommandAndAFailedStartIsLoggedAndShown) {
  setenv("TANDREL_COMMAND", (records.path() / "missing" / "tandrel").c_str(), 1);
  std::vector<std::filesystem::path> longSelection;
  for (int i = 0; i < 5000; ++i) longSelection.push_back(file("long-" + std::to_string(i)));
  MenuItems items(host.fileItems(uris({file("a.png")})));
  MenuItems longItems(host.fileItems(uris(longSelection)));

  testing::internal::CaptureStderr();
  size_t leaves = 0;
  for (const auto& node : items.nodes()) {
    host.activate(node.item);
    if (node.submenu.empty()) ++leaves;
  }
  host.activate(items.find(pictureTool("拷贝", "拷贝尺寸")).item);
  host.activate(longItems.find({"剪切"}).item);
  const std::string shown = testing::internal::GetCapturedStderr();
  Log::flush();
  const std::string failure = "error: cannot start " + (records.path() / "missing" / "tandrel").string() + ": ";
  EXPECT_EQ(leaves, 2u);  // 在这里打开终端, 剪切; not 拷贝路径 and 图片
  EXPECT_EQ(count(TestSupport::readFile(Paths::log()), failure), leaves + 2);
  EXPECT_EQ(count(shown, "Tandrel: 没能启动 Tandrel："), leaves + 2) << shown;
  EXPECT_TRUE(noChildren());
}

TEST_F(ActivationTest, NewFileFromTemplateAppearsInTheFolder) {
  setenv("TANDREL_COMMAND", TANDREL_COMMAND_PATH, 1);
  const auto folder = work.path() / "新 文件夹 “x”";
  std::filesystem::create_directory(folder);
  MenuItems items(host.folderItems(uri(folder)));
  ASSERT_FALSE(items.empty());
  ASSERT_EQ(items.nodes().front().label, "新建文件");
  const auto& firstTemplate = items.nodes().front().submenu.at(0);

  host.activate(firstTemplate.item);
  std::filesystem::path made;
  ASSERT_TRUE(waitFor([&] {
    // The copy is written under a hidden temporary name first, then renamed into place.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (!entry.path().filename().string().starts_with(".")) made = entry.path();
    return !made.empty();
  })) << "no new file";
  EXPECT_TRUE(made.filename().string().starts_with("未命名")) << made;
  EXPECT_EQ(made.extension(), std::filesystem::path(firstTemplate.label).extension());
  EXPECT_EQ(TestSupport::readFile(made), TestSupport::readFile(Paths::templates() / firstTemplate.label));
  EXPECT_TRUE(noChildren());
}

TEST_F(ActivationTest, ShrinkWritesTheHalfSizedPicture) {
  setenv("TANDREL_COMMAND", TANDREL_COMMAND_PATH, 1);
  const auto picture = work.path() / "-照片 “1”.png";
  makePicture(picture, 64, 48);
  MenuItems items(host.fileItems(uris({file("notes.txt"), picture})));

  host.activate(items.find(pictureTool("缩小", "缩小到 50%")).item);
  const auto shrunk = work.path() / "-照片 “1” 50%.png";
  ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(shrunk); })) << "no shrunk picture";
  EXPECT_EQ(pngSize(shrunk), std::make_pair(32, 24));
  EXPECT_EQ(pngSize(picture), std::make_pair(64, 48));
  EXPECT_TRUE(noChildren());
}

}  // namespace
