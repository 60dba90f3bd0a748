/*
 * Covers what surrounds the single handlers: start-up, toolbar values, error reporting, routing of
 * actions, and the text form of an action with its tag. Reporting writes to the log at once but
 * leaves the alert to the main queue. Routing needs no menu item, so actions can be performed with
 * a null sender.
 */
#include "actions/failure.h"
#include "extension/action_text.h"
#include "extension_fixture.h"
#include "storage/log.h"
#include "storage/paths.h"

namespace {

class FinderSyncTest : public ExtensionTest {};

TEST_F(FinderSyncTest, StartUpServesEveryFolderPreparesStorageAndLogsOnce) {
  extension(std::nullopt, std::nullopt);
  EXPECT_EQ(desktop->controller.directoryURLs(), std::vector<std::filesystem::path>{"/"});
  EXPECT_TRUE(std::filesystem::exists(Paths::templates() / "文本文件.txt"));
  Log::flush();
  const std::string log = TestSupport::readFile(Paths::log());
  // 21 characters of time stamp and space plus the 18 of the message make 39. The exact size also
  // rules out a second line.
  ASSERT_EQ(log.size(), 21u + std::string("extension started\n").size());
  EXPECT_EQ(log.substr(20), " extension started\n");
}

TEST_F(FinderSyncTest, ToolbarValues) {
  EXPECT_EQ(FinderSync::toolbarItemName(), "Tandrel");
  EXPECT_EQ(FinderSync::toolbarItemToolTip(), "新建文件、打开终端、拷贝路径");
  EXPECT_EQ(FinderSync::toolbarItemImage().name, "plus.rectangle.on.folder");
}

TEST_F(FinderSyncTest, ReportLogsAndAlertsOnTheMainQueue) {
  auto& finder = extension(std::nullopt, std::nullopt);
  // A Failure and any other standard exception are reported alike, by their message and in the
  // order given.
  finder.report(Actions::Failure("“a.png”读取失败"));
  finder.report(std::runtime_error("something else"));
  EXPECT_TRUE(desktop->alert.shown().empty()) << "alerts wait for the main queue";
  desktop->queues.drain();
  EXPECT_EQ(desktop->alert.shown(), (std::vector<std::pair<std::string, std::string>>{
                                        {"Tandrel", "“a.png”读取失败"}, {"Tandrel", "something else"}}));
  EXPECT_EQ(logLines(), (std::vector<std::string>{"error: “a.png”读取失败", "error: something else"}));
}

TEST_F(FinderSyncTest, PerformRoutesActionsAndRejectsNone) {
  // The selection is empty but present, so the cut takes the targeted folder and logs one item.
  auto& finder = extension(std::vector<std::filesystem::path>{}, work.path());
  EXPECT_TRUE(finder.perform(Action::noop, nullptr));
  EXPECT_TRUE(finder.perform(Action::cut, nullptr));
  EXPECT_EQ(logLines(), std::vector<std::string>{"cut 1 item(s)"});
  EXPECT_FALSE(finder.perform(Action::none, nullptr));
}

// ACTION:TAG is the text a host passes: every action survives it, and nothing else passes for it.
TEST(ActionText, EveryActionRoundTripsAndOtherTextsAreNotActions) {
  for (Action action : {Action::noop, Action::newFile, Action::openTerminal, Action::openWith, Action::copyPath,
                        Action::imageAction, Action::sendToOmbrix, Action::cut, Action::paste}) {
    const auto parts = ActionText::split(ActionText::format(action, 14011));
    ASSERT_TRUE(parts);
    EXPECT_EQ(ActionText::named(parts->selector), action);
    EXPECT_EQ(parts->tag, 14011);
  }
  EXPECT_EQ(ActionText::split("newFile:-3")->tag, -3);
  // Splitting checks only the shape, so an unknown name passes here and is refused by the lookup.
  // Selectors keep their colon, which is why plain "cut" is unknown as well.
  EXPECT_EQ(ActionText::split("rm:5")->selector, "rm:");
  EXPECT_EQ(ActionText::named("rm:"), std::nullopt);
  EXPECT_EQ(ActionText::named("cut"), std::nullopt);
  EXPECT_EQ(ActionText::name(Action::none), "");
  // Each text breaks the form in one way: no tag, an empty name, trailing letters, a doubled sign
  // or a space in the name. The 19-digit tag is refused although it would fit a 64-bit long.
  for (const char* text : {"cut", "cut:", ":5", "cut:5x", "cut:--5", "新建文件/Markdown.md", "cut:1234567890123456789",
                           "a b:1"})
    EXPECT_EQ(ActionText::split(text), std::nullopt) << text;
}

}  // namespace
