#include "actions/cut_count.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "actions/cut_list.h"
#include "file_fixtures.h"
#include "storage/paths.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using TestSupport::writeFile;

namespace {

std::vector<fs::path> files(const fs::path& folder, int count) {
  std::vector<fs::path> made;
  for (int i = 0; i < count; ++i) {
    made.push_back(folder / ("item " + std::to_string(i)));
    writeFile(made.back(), "");
  }
  return made;
}

TEST(CutCount, AShortListIsCheckedOnEveryCall) {
  TestSupport::useFreshRoot();
  TestSupport::TempDir dir;
  const auto items = files(dir.path(), 3);
  Actions::setCut({items[0], dir / "never there", items[1], items[2], items[2]});
  EXPECT_EQ(Actions::cutCount(), 3u);  // a path cut twice is stored once
  fs::remove(items[2]);
  EXPECT_EQ(Actions::cutCount(), 2u) << "items deleted since the cut, the list file unchanged";
  fs::remove(items[0]);
  fs::remove(items[1]);
  EXPECT_EQ(Actions::cutCount(), 0u);
  Actions::setCut(items);
  writeFile(items[1], "");
  EXPECT_EQ(Actions::cutCount(), 1u);
  Actions::clearCut();
  EXPECT_EQ(Actions::cutCount(), 0u);
}

// A long list costs no stat per item on every menu: it is counted when the file changes.
TEST(CutCount, ALongListIsCountedWhenItsFileChanges) {
  TestSupport::useFreshRoot();
  TestSupport::TempDir dir;
  auto items = files(dir.path(), 400);
  items.push_back(dir / "never there");
  Actions::setCut(items);
  EXPECT_EQ(Actions::cutCount(), 400u);
  for (int i = 0; i < 10; ++i) fs::remove(items[size_t(i)]);
  EXPECT_EQ(Actions::cutCount(), 400u) << "counted again although the list did not change";
  Actions::setCut(items);  // the same text, written again
  EXPECT_EQ(Actions::cutCount(), 390u);
}

// A paste that was killed leaves its list claimed; the next paste puts it back, so the menu
// offers it already. The claim of a paste still running is not offered.
TEST(CutCount, TheListOfAKilledPasteCounts) {
  const fs::path root = TestSupport::useFreshRoot();
  TestSupport::TempDir dir;
  const auto items = files(dir.path(), 2);
  Actions::setCut(items);
  const fs::path running = root / (".cut.json-" + std::to_string(::getppid()) + "-0.pasting");
  fs::rename(Paths::cut(), running);
  EXPECT_EQ(Actions::cutCount(), 0u) << "its paste still runs";

  fs::rename(running, root / (".cut.json-" + std::to_string(ActionsTest::goneProcess()) + "-0.pasting"));
  EXPECT_EQ(Actions::cutCount(), 2u);
  fs::remove(items[0]);
  EXPECT_EQ(Actions::cutCount(), 1u);
  fs::create_directory(dir / "elsewhere");
  EXPECT_EQ(Actions::paste(dir / "elsewhere").size(), 1u);
  EXPECT_EQ(Actions::cutCount(), 0u);
}

TEST(CutCount, AnUnusableListCountsNothing) {
  TestSupport::useFreshRoot();
  TestSupport::TempDir dir;
  const std::string item = files(dir.path(), 1).front().string();
  struct Case {
    std::string what, content;
  };
  const Case cases[] = {
      {"an object", R"({"a":")" + item + R"("})"},
      {"a number among the paths", R"([")" + item + R"(",1])"},
      {"broken JSON", R"([")" + item + R"(")"},
  };
  for (const auto& [what, content] : cases) {
    writeFile(Paths::cut(), content);
    EXPECT_EQ(Actions::cutCount(), 0u) << what;
  }
  fs::remove(Paths::cut());
  ASSERT_EQ(::mkfifo(Paths::cut().c_str(), 0600), 0);
  EXPECT_EQ(Actions::cutCount(), 0u) << "a FIFO in place of the list";
}

}  // namespace
