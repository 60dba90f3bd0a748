#include "actions/failure.h"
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
  finder.report(Actions::Failure("“a.png”读取失败"));
  finder.report(std::runtime_error("something else"));
  EXPECT_TRUE(desktop->alert.shown().empty()) << "alerts wait for the main queue";
  desktop->queues.drain();
  EXPECT_EQ(desktop->alert.shown(), (std::vector<std::pair<std::string, std::string>>{
                                        {"Tandrel", "“a.png”读取失败"}, {"Tandrel", "something else"}}));
  EXPECT_EQ(logLines(), (std::vector<std::string>{"error: “a.png”读取失败", "error: something else"}));
}

TEST_F(FinderSyncTest, PerformRoutesSelectorsAndRejectsOthers) {
  auto& finder = extension(std::vector<std::filesystem::path>{}, work.path());
  EXPECT_TRUE(finder.perform("noop:", nullptr));
  EXPECT_TRUE(finder.perform("cut:", nullptr));
  EXPECT_EQ(logLines(), std::vector<std::string>{"cut 1 item(s)"});
  EXPECT_FALSE(finder.perform("rm:", nullptr));
  EXPECT_FALSE(finder.perform("cut", nullptr));
}

}  // namespace
