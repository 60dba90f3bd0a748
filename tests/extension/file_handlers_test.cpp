/*
 * Exercises creating files, copying paths, cutting and pasting against real files in the work
 * folder, with clipboard, alerts and delayed work faked. Tags combine 10000 for the items menu,
 * 1000 for templates or 3000 for path styles, and an index. Cut and paste share a stored list
 * rather than a FinderSync, so one instance can paste what another cut. Alerts and reveals wait
 * until the queues are drained.
 */
#include "actions/cut_list.h"
#include "extension_fixture.h"
#include "storage/paths.h"

namespace {

using Where = Platform::Fake::Queues::Where;

class FileHandlersTest : public ExtensionTest {};

TEST_F(FileHandlersTest, NewFileCopiesTheChosenTemplateAndRevealsItLater) {
  Paths::ensure();
  // A third template, sorted ahead of the two defaults, moves 文本文件.txt to index 2. Tag 1002
  // therefore creates a .txt file; without this line it would match nothing, as the next test
  // shows.
  TestSupport::writeFile(Paths::templates() / "Blank.md", "# title");  // templates: Blank.md, Markdown.md, 文本文件.txt
  auto& finder = extension(std::nullopt, work.path());
  const MenuItem sender = senderWithTag(1000 + 2);
  finder.newFile(&sender);

  EXPECT_TRUE(std::filesystem::exists(work / "未命名.txt"));
  EXPECT_EQ(logLines(), std::vector<std::string>{"new file: 未命名.txt"});
  const auto submitted = desktop->queues.submitted();
  ASSERT_EQ(submitted.size(), 1u);
  EXPECT_EQ(submitted[0], std::make_pair(Where::main, std::chrono::milliseconds(300)));
  EXPECT_TRUE(desktop->workspace.calls().empty()) << "revealed only when the delay has passed";
  desktop->queues.drain();
  ASSERT_EQ(desktop->workspace.calls().size(), 1u);
  EXPECT_EQ(desktop->workspace.calls()[0].kind, "reveal");
  EXPECT_EQ(desktop->workspace.calls()[0].items, std::vector<std::filesystem::path>{work / "未命名.txt"});

  // The name is taken now, so the second file gets a number instead of replacing the first.
  finder.newFile(&sender);
  EXPECT_TRUE(std::filesystem::exists(work / "未命名 2.txt"));
}

// Index 2 and index 5 are past the two templates, and a null sender names none. The last call has
// a valid tag but no folder to create in. None of them may write, log or queue anything.
TEST_F(FileHandlersTest, NewFileWithoutEntryOrFolderDoesNothing) {
  const MenuItem outOfRange = senderWithTag(1000 + 2);  // only two default templates
  const MenuItem itemsMenu = senderWithTag(10000 + 1000 + 5);
  extension(std::nullopt, work.path()).newFile(&outOfRange);
  finder->newFile(nullptr);
  finder->newFile(&itemsMenu);
  const MenuItem first = senderWithTag(1000);
  extension(std::nullopt, std::nullopt).newFile(&first);
  EXPECT_TRUE(std::filesystem::is_empty(work.path()));
  EXPECT_TRUE(logLines().empty());
  EXPECT_EQ(desktop->queues.pending(), 0u);
}

// The targeted folder is really a plain file, so creation fails with the system's own text, which
// follows the handler's prefix in both the alert and the log.
TEST_F(FileHandlersTest, NewFileFailureIsReported) {
  const auto notAFolder = file("plain");
  const MenuItem first = senderWithTag(1000);
  extension(std::nullopt, notAFolder).newFile(&first);
  desktop->queues.drain();
  ASSERT_EQ(desktop->alert.shown().size(), 1u);
  EXPECT_EQ(desktop->alert.shown()[0].first, "Tandrel");
  EXPECT_EQ(desktop->alert.shown()[0].second, "新建文件失败：Not a directory");
  EXPECT_EQ(logLines(), std::vector<std::string>{"error: 新建文件失败：Not a directory"});
}

TEST_F(FileHandlersTest, CopyPathPutsTheTextOfTheTargetsOnTheClipboard) {
  const auto a = file("it's.txt");
  const auto b = file("a b.png");
  auto& finder = extension(std::vector{a, b}, work.path());
  // Tag 13004 is style 4, shell quoting: each path is wrapped in single quotes and the paths are
  // joined by a space. A quote inside closes the string, adds an escaped one and reopens it, so
  // it's.txt ends as it'\''s.txt.
  const MenuItem shellFromItems = senderWithTag(10000 + 3000 + 4);
  finder.copyPath(&shellFromItems);
  EXPECT_EQ(desktop->pasteboard.text(), "'" + work.path().string() + "/it'\\''s.txt' '" + work.path().string() + "/a b.png'");

  // From a folder's menu the folder itself is the target, whatever is selected.
  const MenuItem nameFromFolder = senderWithTag(3000 + 3);
  finder.copyPath(&nameFromFolder);
  EXPECT_EQ(desktop->pasteboard.text(), work.path().filename().string());
}

TEST_F(FileHandlersTest, CopyPathWithoutStyleKeepsTheClipboard) {
  auto& finder = extension(std::vector{file("a")}, work.path());
  desktop->pasteboard.preset("before");
  // 3000 and 13000 give style 0 and 3005 gives style 5, which name no style; 0 and -3001 are
  // outside the path range.
  for (long tag : {3000L, 3005L, 13000L, 0L, -3001L}) {
    const MenuItem sender = senderWithTag(tag);
    finder.copyPath(&sender);
  }
  finder.copyPath(nullptr);
  EXPECT_EQ(desktop->pasteboard.text(), "before");
  // The text alone would not show a clear followed by a rewrite: the clipboard must not be touched
  // before the style is known to be valid.
  EXPECT_EQ(desktop->pasteboard.clears(), 0);
}

TEST_F(FileHandlersTest, CutRemembersTheTargetsAndPasteMovesThem) {
  const auto source = folder("from");
  const auto a = file("from/a.txt");
  const auto b = file("from/b.txt");
  const auto into = folder("into");
  file("into/a.txt", "already here");

  const MenuItem cut = senderWithTag(10000);
  // Each extension() call makes a new FinderSync and desktop, so the two paths reach paste only
  // through the stored cut list.
  extension(std::vector{a, b}, source).cut(&cut);
  extension(std::nullopt, into).paste(nullptr);

  // A name already taken at the destination is kept and the moved file is numbered: a.txt arrives
  // as "a 2.txt", while b.txt keeps its name.
  EXPECT_EQ(TestSupport::readFile(into / "a.txt"), "already here");
  EXPECT_TRUE(std::filesystem::exists(into / "a 2.txt"));
  EXPECT_TRUE(std::filesystem::exists(into / "b.txt"));
  EXPECT_FALSE(std::filesystem::exists(a));
  EXPECT_EQ(logLines(), (std::vector<std::string>{"cut 2 item(s)", "pasted 2 item(s)"}));
  EXPECT_TRUE(desktop->alert.shown().empty());
}

TEST_F(FileHandlersTest, CutWithoutSelectionTakesTheFolder) {
  extension(std::vector<std::filesystem::path>{}, work.path()).cut(nullptr);
  EXPECT_EQ(Actions::cutItems(), std::vector<std::filesystem::path>{work.path()});
  EXPECT_EQ(logLines(), std::vector<std::string>{"cut 1 item(s)"});
}

TEST_F(FileHandlersTest, CutCountsEachItemOnceAndReportsWhatItCannotDo) {
  const auto a = file("a.txt");
  // Three spellings of one path: "./a.txt" is normalized before comparison, so the list and the
  // logged count hold one item.
  extension(std::vector{a, work / "./a.txt", a}, work.path()).cut(nullptr);
  EXPECT_EQ(Actions::cutItems(), std::vector<std::filesystem::path>{a});

  // The root cannot be cut; a list that cannot be saved is no silent success either. A folder in
  // the list's place was never a list: no older list is said to be left.
  std::vector<std::string> shown;
  // Alerts are collected after every cut, since the next extension() call discards the desktop
  // that recorded them.
  const auto cutAndShow = [&](const std::filesystem::path& item) {
    extension(std::vector{item}, work.path()).cut(nullptr);
    desktop->queues.drain();
    for (const auto& alert : desktop->alert.shown()) shown.push_back(alert.second);
  };
  cutAndShow("/");
  // A folder where the list file belongs makes saving fail, which gives the "Is a directory"
  // message below.
  std::filesystem::remove(Paths::cut());
  std::filesystem::create_directory(Paths::cut());
  cutAndShow(a);

  const std::vector<std::string> messages = {"“/”不能剪切", "剪切失败：Is a directory"};
  EXPECT_EQ(shown, messages);
  EXPECT_EQ(logLines(), (std::vector<std::string>{"cut 1 item(s)", "error: " + messages[0], "error: " + messages[1]}));
}

// An item deleted since the cut is skipped rather than treated as a failure: the paste counts 0
// and raises no alert.
TEST_F(FileHandlersTest, PasteOfVanishedItemsPastesNothing) {
  Actions::setCut({work / "gone"});
  extension(std::nullopt, work.path()).paste(nullptr);
  desktop->queues.drain();
  EXPECT_EQ(logLines(), std::vector<std::string>{"pasted 0 item(s)"});
  EXPECT_TRUE(desktop->alert.shown().empty());
}

TEST_F(FileHandlersTest, PasteProblemsAreReportedOnceWithoutPastedLine) {
  const auto photos = folder("Photos");
  const auto inside = folder("Photos/inside");
  // The folder that cannot move into itself stands between two files, so two.txt arriving shows
  // that one failure does not stop the rest.
  Actions::setCut({file("one.txt"), photos, file("two.txt")});
  extension(std::nullopt, inside).paste(nullptr);
  desktop->queues.drain();

  EXPECT_TRUE(std::filesystem::exists(inside / "one.txt"));
  EXPECT_TRUE(std::filesystem::exists(inside / "two.txt"));
  const std::string message = "有文件没移过去：“Photos”不能移进它自己里面";
  ASSERT_EQ(desktop->alert.shown().size(), 1u);
  EXPECT_EQ(desktop->alert.shown()[0].second, message);
  EXPECT_EQ(logLines(), std::vector<std::string>{"error: " + message});
}

}  // namespace
