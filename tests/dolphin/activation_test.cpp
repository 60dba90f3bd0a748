#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "dolphin_fixture.h"
#include "storage/config_store.h"
#include "storage/log.h"
#include "storage/paths.h"

namespace {

using DolphinHarness::find;
using TestSupport::noChildren;
using TestSupport::splitAtNul;

class DolphinActivationTest : public DolphinPluginTest {
 protected:
  DolphinActivationTest() {
    Config config = ConfigStore::defaults();
    config.showOmbrix = false;
    config.editors = {};
    EXPECT_TRUE(ConfigStore::save(config));
    // A new file is revealed over the session bus; keep the tests away from the user's desktop.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    setenv("XDG_RUNTIME_DIR", records.path().c_str(), 1);
  }

  // Makes the plugin start the stand-in that records its arguments instead of `tandrel`.
  std::filesystem::path recordArguments() {
    const auto record = records.path() / "arguments";
    std::filesystem::remove(record);
    setenv("TANDREL_COMMAND", ARGV_RECORDER, 1);
    setenv("TANDREL_RECORD", record.c_str(), 1);
    return record;
  }

  TestSupport::TempDir records;
};

// Choosing an item starts `tandrel run ACTION:TAG` with the menu's kind, target and selection,
// and the started program's work is that of the command. The items menu's target is the folder
// of the first item; a click on empty space is the folder's menu, a selected folder an item.
TEST_F(DolphinActivationTest, CopyPathStartsTheCommandThatPrintsThePaths) {
  const auto sub = folder("子 文件夹");
  const std::vector<std::filesystem::path> selection = {file("子 文件夹/a&b.txt"), file("-x “引号”.txt"),
                                                        file("第\n二.md")};
  StandInWindow window({work.path()});
  struct Case {
    const char* what;
    KFileItemList items;
    std::vector<std::string> expectedTail;  // after argv[0]
    std::string printed;
  };
  std::vector<std::string> itemsTail = {"run", "copyPath:13001", "--kind", "items", "--target", sub.string(), "--seen", "完整路径", "--host", "dolphin", "--"};
  std::string itemsPrinted;
  KFileItemList selected;
  for (const auto& path : selection) {
    itemsTail.push_back(path.string());
    itemsPrinted += path.string() + "\n";
    selected.append(DolphinHarness::item(path));
  }
  const Case cases[] = {
      {"three items", selected, itemsTail, itemsPrinted},
      {"empty space",
       {DolphinHarness::viewFolderItem(sub)},
       {"run", "copyPath:3001", "--kind", "container", "--target", sub.string(), "--seen", "完整路径", "--host", "dolphin", "--"},
       sub.string() + "\n"},
      {"a selected folder",
       {DolphinHarness::item(sub)},
       {"run", "copyPath:13001", "--kind", "items", "--target", work.path().string(), "--seen", "完整路径", "--host", "dolphin", "--",
        sub.string()},
       sub.string() + "\n"},
  };

  for (const auto& test : cases) {
    const auto record = recordArguments();
    const auto actions = actionsFor(test.items, &window);
    find(actions, {"拷贝路径", "完整路径"})->trigger();
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(record); })) << test.what << ": not started";
    auto recorded = splitAtNul(TestSupport::readFile(record));
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ(recorded.front(), ARGV_RECORDER);
    EXPECT_EQ(std::vector<std::string>(recorded.begin() + 1, recorded.end()), test.expectedTail) << test.what;
    EXPECT_TRUE(noChildren());

    // The same arguments given to the real command, told to print instead of using the clipboard.
    recorded.front() = TANDREL_COMMAND_PATH;
    recorded.insert(recorded.begin() + 2, "--print");
    const auto printed = runProgram(recorded, TestSupport::captured);
    EXPECT_EQ(printed.status, 0) << printed.err;
    EXPECT_EQ(printed.out, test.printed) << test.what;
  }
}

size_t count(const std::string& text, const std::string& part) {
  size_t found = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
  return found;
}

// With a command that cannot be started, every start shows in the log: submenu parents start
// nothing, each leaf one command, and Dolphin carries on.
TEST_F(DolphinActivationTest, OnlyLeavesStartTheCommandAndAFailedStartIsLogged) {
  const auto missing = records.path() / "missing" / "tandrel";
  setenv("TANDREL_COMMAND", missing.c_str(), 1);
  const auto actions = actionsFor({file("a.png")});
  size_t leaves = 0;
  for (QAction* action : actions) {
    action->trigger();
    if (action->menu() == nullptr) ++leaves;
  }
  EXPECT_EQ(leaves, 2u);  // 在这里打开终端, 剪切; not 拷贝路径 and 图片
  Log::flush();
  const std::string failure = "error: cannot start " + missing.string() + ": ";
  EXPECT_EQ(count(TestSupport::readFile(Paths::log()), failure), leaves);

  find(actions, {"图片", "拷贝尺寸"})->trigger();
  Log::flush();
  EXPECT_EQ(count(TestSupport::readFile(Paths::log()), failure), leaves + 1);
  EXPECT_TRUE(noChildren());
}

TEST_F(DolphinActivationTest, NewFileFromTemplateAppearsInTheFolder) {
  setenv("TANDREL_COMMAND", TANDREL_COMMAND_PATH, 1);
  const auto target = folder("新 文件夹 “x”");
  const auto actions = actionsFor(KFileItemList{DolphinHarness::viewFolderItem(target)});
  ASSERT_FALSE(actions.isEmpty());
  QAction* firstTemplate = actions.front()->menu()->actions().at(0);
  const std::string name = DolphinHarness::shown(firstTemplate->text());

  firstTemplate->trigger();
  // The copy is written under a hidden temporary name first and then renamed into place.
  std::filesystem::path made;
  ASSERT_TRUE(waitFor([&] {
    for (const auto& entry : std::filesystem::directory_iterator(target))
      if (entry.path().filename().string().starts_with("未命名")) made = entry.path();
    return !made.empty();
  })) << "no new file";
  EXPECT_EQ(made.extension(), std::filesystem::path(name).extension());
  EXPECT_EQ(TestSupport::readFile(made), TestSupport::readFile(Paths::templates() / name));
  EXPECT_TRUE(noChildren());
}

TEST_F(DolphinActivationTest, ShrinkWritesTheHalfSizedPicture) {
  setenv("TANDREL_COMMAND", TANDREL_COMMAND_PATH, 1);
  const auto picture = work.path() / "-照片 “1”.png";
  TestSupport::makePicture(picture, 64, 48);
  const auto actions = actionsFor({file("notes.txt"), picture});

  find(actions, {"图片", "缩小到 50%"})->trigger();
  const auto shrunk = work.path() / "-照片 “1” 50%.png";
  ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(shrunk); })) << "no shrunk picture";
  EXPECT_EQ(TestSupport::pngSize(shrunk), std::make_pair(32, 24));
  EXPECT_EQ(TestSupport::pngSize(picture), std::make_pair(64, 48));
  EXPECT_TRUE(noChildren());
}

}  // namespace
