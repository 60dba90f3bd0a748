/*
 * Checks how templates are listed and ordered, how a free name is chosen in a folder, and how a
 * template becomes a new item there. Listing tests fill a Templates folder under a fresh root
 * before calling; the rest work in temporary folders of their own. newFile joins the parts: the
 * new name takes its extension from the template and its number from the free-name rule. Where
 * permissions matter, the fixtures are built first and privileges dropped afterwards.
 */
#include "actions/templates.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "actions/failure.h"
#include "actions/free_url.h"
#include "file_fixtures.h"
#include "storage/paths.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace ActionsTest;
using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

using TestSupport::failureOf;

// Keeps the order templates() returned, so a comparison with a vector checks the sorting as well
// as the contents.
std::vector<std::string> templateNames() {
  std::vector<std::string> names;
  for (const fs::path& url : Actions::templates()) names.push_back(url.filename().string());
  return names;
}

// Compares whole seconds and accepts five minutes either way, so a slow run still passes. A file
// aged by makeOld reads back as 1000000000 seconds and is years outside the window.
bool isRecent(const fs::path& path) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::abs(std::chrono::seconds(mtimeOf(path).tv_sec) - now) < std::chrono::minutes(5);
}

}  // namespace

// --- templates ----------------------------------------------------------------------------------

TEST(Templates, SortedLikeTheFinderWithEveryKindOfEntry) {
  const fs::path folder = TestSupport::useFreshRoot() / "Templates";
  // The accented literal is split after \x81 because a hex escape takes in every hex digit that
  // follows, and the "c" of "cole" is one.
  for (const char* name : {"Doc 10.txt", "doc 2.txt", "Doc 1.txt", "b.md", "A.md", "a.md", "-dash.txt",
                           "it's \"q\".txt", "line\nbreak.txt", "文本.txt", "e\xcc\x81" "cole.txt"})
    writeFile(folder / name, "");
  fs::create_directories(folder / "Project" / "inner");  // a folder is one entry, not listed inside
  fs::create_symlink(folder / "b.md", folder / "link.txt");
  fs::create_symlink(folder / "missing", folder / "zz dangling");  // listed: it is a visible entry
  writeFile(folder / ".hidden", "");
  fs::create_directories(folder / ".git");

  // Case is ignored until names tie, which puts a.md before A.md, and digits compare as numbers,
  // so "doc 2" comes before "Doc 10". The folder and both links are sorted among the files by name
  // alone.
  EXPECT_EQ(templateNames(),
            (std::vector<std::string>{"-dash.txt", "a.md", "A.md", "b.md", "Doc 1.txt", "doc 2.txt", "Doc 10.txt",
                                      "e\xcc\x81" "cole.txt", "it's \"q\".txt", "line\nbreak.txt", "link.txt",
                                      "Project", "zz dangling", "文本.txt"}));
  // Full URLs inside the template folder.
  EXPECT_EQ(Actions::templates().front(), folder / "-dash.txt");
}

// The menu asks only for the first few, chosen while listing: they are exactly the start of the
// whole order, names that compare equal included.
TEST(Templates, TheFirstFewAreTheStartOfTheWholeOrder) {
  const fs::path folder = TestSupport::useFreshRoot() / "Templates";
  // The two spellings of "café" are the same text, composed and decomposed, and the "bad" names
  // are not valid UTF-8. Ties like these show whether a shortened list breaks them the same way as
  // the full one.
  for (const char* name : {"Doc 10.txt", "doc 2.txt", "Doc 1.txt", "b.md", "A.md", "a.md", "-dash.txt", "文本.txt",
                           "caf\xc3\xa9.txt", "cafe\xcc\x81.txt", "bad\xff.txt", "bad\xfe.txt", "Project"})
    writeFile(folder / name, "");
  for (int i = 1; i <= 60; ++i) writeFile(folder / ("T " + std::to_string(i) + ".txt"), "");

  const std::vector<fs::path> all = Actions::templates();
  // 13 names from the list plus 60 numbered ones. The count also proves that the file system kept
  // a.md and A.md, and both spellings of "café", as separate files.
  ASSERT_EQ(all.size(), 73u);
  // Covers nothing at all, cuts inside the list, and the edges around its full size. A limit past
  // the end returns the whole list, hence the min, which also keeps the expected range within the
  // vector.
  for (const size_t first : {size_t(0), size_t(1), size_t(7), size_t(40), all.size() - 1, all.size(), all.size() + 5}) {
    const std::vector<fs::path> expected(all.begin(), all.begin() + long(std::min(first, all.size())));
    EXPECT_EQ(Actions::templates(first), expected) << first;
  }
}

TEST(Templates, DecomposedAndComposedNamesSortAlike) {
  const fs::path folder = TestSupport::useFreshRoot() / "Templates";
  // Both names begin with the same accented letter, stored as one code point in the first and as
  // "e" plus a combining accent in the second. Plain byte order would put the composed name after
  // "f.txt"; compared as text, "éta" comes before "été" and both fall between "d" and "f".
  const std::string composedEte = "\xc3\xa9t\xc3\xa9.txt", decomposedEta = "e\xcc\x81" "ta.txt";
  for (const std::string& name : {std::string("f.txt"), composedEte, decomposedEta, std::string("d.txt")})
    writeFile(folder / name, "");
  EXPECT_EQ(templateNames(), (std::vector<std::string>{"d.txt", decomposedEta, composedEte, "f.txt"}));
}

TEST(Templates, OnlyHiddenEntriesGetTheDefaults) {
  const fs::path folder = TestSupport::useFreshRoot() / "Templates";
  // Whether the folder counts as empty is decided by its visible entries, so a lone hidden file
  // does not hold back the defaults.
  writeFile(folder / ".DS_Store", "x");
  EXPECT_EQ(templateNames(), (std::vector<std::string>{"Markdown.md", "文本文件.txt"}));
}

TEST(Templates, MissingFolderIsMadeWithTheDefaults) {
  // Two levels are absent here, the root itself and its Templates folder, and the list must still
  // come back with both defaults.
  const fs::path root = TestSupport::useFreshRoot() / "not yet";
  setenv("TDL_HOME", root.c_str(), 1);
  EXPECT_EQ(Actions::templates(),
            (std::vector<fs::path>{root / "Templates" / "Markdown.md", root / "Templates" / "文本文件.txt"}));
}

TEST(Templates, TemplateFolderThatIsAFileGivesAnEmptyList) {
  // A plain file holds the folder's name, so it can be neither listed nor created. The result is
  // an empty list, with no exception and no defaults.
  writeFile(TestSupport::useFreshRoot() / "Templates", "not a folder");
  EXPECT_TRUE(Actions::templates().empty());
}

TEST(Templates, UnreadableFolderGivesAnEmptyList) {
  const fs::path root = TestSupport::useFreshRoot();
  openToOthers(root);
  writeFile(root / "Templates" / "a.txt", "");
  fs::permissions(root / "Templates", fs::perms::none);
  // Must come after the fixtures: root ignores mode bits, and the unprivileged user could not set
  // them up. It stays in force until the end of the test, so the listing runs without privileges.
  Unprivileged asUser;
  EXPECT_TRUE(Actions::templates().empty());
}

TEST(Templates, SameListFromSeveralThreadsAtOnce) {
  const fs::path folder = TestSupport::useFreshRoot() / "Templates";
  for (int i = 1; i <= 12; ++i) writeFile(folder / ("t" + std::to_string(i)), "");
  const std::vector<fs::path> expected = Actions::templates();
  std::vector<std::thread> threads;
  // Sized before the threads start, because each one holds a reference to its own slot and a
  // growing vector would move them. The slots are read only after every join.
  std::vector<std::vector<fs::path>> seen(4);
  for (auto& result : seen) threads.emplace_back([&result] { result = Actions::templates(); });
  for (auto& thread : threads) thread.join();
  for (const auto& result : seen) EXPECT_EQ(result, expected);
  // By plain text "t9" would be last; by number it is "t12".
  EXPECT_EQ(expected.back().filename(), "t12");
}

// --- freeURL ------------------------------------------------------------------------------------

TEST(FreeURL, NumbersTheFirstFreeName) {
  struct Case {
    std::string wanted;
    std::vector<std::string> present;
    std::string expected;
  };
  // Numbering starts at 2 and goes before the last extension, so "archive.tar.gz" gives
  // "archive.tar 2.gz". The first gap wins: with "a.txt" and "a 3.txt" present the answer is "a
  // 2.txt". A name ending in a dot loses that dot once a number is added.
  const std::vector<Case> cases = {
      {"未命名.txt", {}, "未命名.txt"},
      {"未命名.txt", {"未命名.txt"}, "未命名 2.txt"},
      {"未命名.txt", {"未命名.txt", "未命名 2.txt"}, "未命名 3.txt"},
      {"Notes", {"Notes"}, "Notes 2"},
      {"archive.tar.gz", {"archive.tar.gz"}, "archive.tar 2.gz"},
      {"a.txt", {"a.txt", "a 3.txt"}, "a 2.txt"},
      {".bashrc", {".bashrc"}, ".bashrc 2"},        // a leading dot does not start an extension
      {"notes.", {"notes."}, "notes 2"},            // a final one ends the base
      {"a..", {"a.."}, "a. 2"},
      {"-a 'b'\n.txt", {"-a 'b'\n.txt"}, "-a 'b'\n 2.txt"},
  };
  for (const Case& c : cases) {
    // A new folder for each case, so names left by one cannot push up the number in the next.
    TestSupport::TempDir dir;
    for (const std::string& name : c.present) writeFile(dir / name, "");
    EXPECT_EQ(Actions::freeURL(dir.path(), c.wanted), dir / c.expected) << c.wanted;
  }
}

TEST(FreeURL, FollowsSymlinksAndCountsFolders) {
  TestSupport::TempDir dir;
  fs::create_directory(dir / "Folder");
  writeFile(dir / "target", "");
  fs::create_symlink(dir / "target", dir / "live");
  fs::create_symlink(dir / "missing", dir / "dangling");
  EXPECT_EQ(Actions::freeURL(dir.path(), "Folder"), dir / "Folder 2");
  EXPECT_EQ(Actions::freeURL(dir.path(), "live"), dir / "live 2");
  // The answer can therefore be a name that a link already holds, and whoever creates the item
  // must still cope with finding it taken.
  EXPECT_EQ(Actions::freeURL(dir.path(), "dangling"), dir / "dangling");  // counts as nothing
  // A missing folder is no error at this stage; newFile reports it when it tries to create the
  // item.
  EXPECT_EQ(Actions::freeURL(dir / "no such folder", "x.txt"), dir / "no such folder" / "x.txt");
}

// --- newFile ------------------------------------------------------------------------------------

TEST(NewFile, CopiesAFileWithItsContentAndModeAndTodaysTimes) {
  TestSupport::TempDir dir;
  writeFile(dir / "Blank.md", "# title\n");
  fs::permissions(dir / "Blank.md", fs::perms(0640));
  makeOld(dir / "Blank.md");
  const fs::path target = dir / "target folder";
  fs::create_directory(target);

  const fs::path made = Actions::newFile(dir / "Blank.md", target);
  EXPECT_EQ(made, target / "未命名.md");
  EXPECT_EQ(readFile(made), "# title\n");
  EXPECT_EQ(modeOf(made), 0640u);
  // Content and mode come from the template but the modification time does not: the copy is dated
  // now, although the template was aged above.
  EXPECT_TRUE(isRecent(made));
  EXPECT_EQ(mtimeOf(dir / "Blank.md").tv_sec, 1000000000);  // the template keeps its dates

  EXPECT_EQ(Actions::newFile(dir / "Blank.md", target), target / "未命名 2.md");
  EXPECT_EQ(namesIn(target), (std::set<std::string>{"未命名.md", "未命名 2.md"}));
}

TEST(NewFile, NameWithoutExtensionAndOddFolders) {
  TestSupport::TempDir dir;
  writeFile(dir / "Makefile", "all:\n");
  // Names that would go wrong if a path were ever read as an option, split at spaces or line
  // breaks, or normalised.
  for (const char* folder : {"-dash", "a 'quoted' \"b\"", "line\nbreak", "中文 文件夹", "e\xcc\x81"}) {
    fs::create_directory(dir / folder);
    EXPECT_EQ(Actions::newFile(dir / "Makefile", dir / folder), dir / folder / "未命名") << folder;
    EXPECT_EQ(Actions::newFile(dir / "Makefile", dir / folder), dir / folder / "未命名 2") << folder;
  }
  // An extension holding a control character is none: no line break reaches the new name.
  writeFile(dir / "Note.t\nxt", "n");
  writeFile(dir / "Esc.\x1b[1m", "e");
  fs::create_directory(dir / "made");
  EXPECT_EQ(Actions::newFile(dir / "Note.t\nxt", dir / "made"), dir / "made" / "未命名");
  // Both templates lose their extension and so want the same bare name, which is why the second
  // one is numbered.
  EXPECT_EQ(Actions::newFile(dir / "Esc.\x1b[1m", dir / "made"), dir / "made" / "未命名 2");
}

TEST(NewFile, CopiesAWholeFolderTemplate) {
  TestSupport::TempDir dir;
  const fs::path from = dir / "Project.bundle";
  writeFile(from / "README", "read me");
  writeFile(from / ".hidden", "h");
  writeFile(from / "src" / "main.c", "int main;");
  // The link's target is relative and must be copied as written, so that it points into the new
  // folder and not back at the template.
  fs::create_symlink("src/main.c", from / "link");
  fs::create_symlink("nowhere", from / "dangling");
  writeFile(from / "locked" / "inside", "x");
  // Closed only once its file is inside. A copy has to follow the same order, since an ordinary
  // user cannot add entries to a 0555 folder.
  fs::permissions(from / "locked", fs::perms(0555));
  makeOld(from / "README");
  // Aged last, because adding entries to a folder renews its modification time.
  makeOld(from);
  fs::create_directory(dir / "out");

  const fs::path made = Actions::newFile(from, dir / "out");
  EXPECT_EQ(made, dir / "out" / "未命名.bundle");
  EXPECT_EQ(namesIn(made), (std::set<std::string>{".hidden", "README", "dangling", "link", "locked", "src"}));
  EXPECT_EQ(readFile(made / "src" / "main.c"), "int main;");
  EXPECT_EQ(readFile(made / "locked" / "inside"), "x");
  EXPECT_EQ(modeOf(made / "locked"), 0555u);
  EXPECT_EQ(fs::read_symlink(made / "link"), "src/main.c");
  EXPECT_EQ(fs::read_symlink(made / "dangling"), "nowhere");
  // Only the top folder gets today's date.
  EXPECT_TRUE(isRecent(made));
  EXPECT_EQ(mtimeOf(made / "README").tv_sec, 1000000000);  // contents keep their own dates
  EXPECT_EQ(namesIn(dir / "out"), (std::set<std::string>{"未命名.bundle"}));
}

TEST(NewFile, FolderTemplateMadeInsideItselfLeavesItsOwnCopyOut) {
  TestSupport::TempDir dir;
  const fs::path from = dir / "Kit";
  writeFile(from / "a.txt", "a");
  // Template and destination are one folder, so the growing copy appears among the entries being
  // copied. Taking it in would nest copies inside copies without end.
  const fs::path made = Actions::newFile(from, from);
  EXPECT_EQ(made, from / "未命名");
  EXPECT_EQ(namesIn(made), (std::set<std::string>{"a.txt"}));
  EXPECT_EQ(namesIn(from), (std::set<std::string>{"a.txt", "未命名"}));
}

TEST(NewFile, SymlinkTemplateGivesACopyOfItsTarget) {
  TestSupport::TempDir dir;
  writeFile(dir / "real.txt", "shared");
  fs::create_symlink(dir / "real.txt", dir / "Link.txt");
  fs::create_directory(dir / "out");
  const fs::path made = Actions::newFile(dir / "Link.txt", dir / "out");
  EXPECT_EQ(made, dir / "out" / "未命名.txt");
  // A link chosen as the template is followed, unlike links inside a folder template, which stay
  // links.
  EXPECT_FALSE(fs::is_symlink(made));
  EXPECT_EQ(readFile(made), "shared");
}

TEST(NewFile, FailuresCarryThePlatformsReasonAndLeaveNothing) {
  TestSupport::TempDir dir;
  openToOthers(dir.path());
  writeFile(dir / "t.txt", "t");
  fs::create_symlink(dir / "missing", dir / "dangling.txt");
  writeFile(dir / "secret.txt", "s");
  fs::permissions(dir / "secret.txt", fs::perms::none);
  writeFile(dir / "Kit" / "sub" / "secret", "s");
  fs::permissions(dir / "Kit" / "sub" / "secret", fs::perms::none);
  fs::create_directory(dir / "closed");
  fs::permissions(dir / "closed", fs::perms(0555));
  fs::create_directory(dir / "open");
  fs::permissions(dir / "open", fs::perms(0777));

  // The link itself exists, but following it finds nothing, so the system's reason is the one for
  // a missing file.
  EXPECT_EQ(failureOf([&] { Actions::newFile(dir / "dangling.txt", dir / "open"); }),
            "新建文件失败：No such file or directory");
  EXPECT_EQ(failureOf([&] { Actions::newFile(dir / "t.txt", dir / "no such folder"); }),
            "新建文件失败：No such file or directory");
  {
    // Limited to this block so that the checks after it run with full rights again. The three
    // refusals have different causes: a destination that cannot be written, a template that cannot
    // be read, and an unreadable file deep inside a folder template, met when copying may already
    // have begun.
    Unprivileged asUser;
    EXPECT_EQ(failureOf([&] { Actions::newFile(dir / "t.txt", dir / "closed"); }), "新建文件失败：Permission denied");
    EXPECT_EQ(failureOf([&] { Actions::newFile(dir / "secret.txt", dir / "open"); }), "新建文件失败：Permission denied");
    EXPECT_EQ(failureOf([&] { Actions::newFile(dir / "Kit", dir / "open"); }), "新建文件失败：Permission denied");
  }
  // Three of the failed calls aimed at this folder, including the folder template that failed on a
  // nested file.
  EXPECT_TRUE(namesIn(dir / "open").empty());  // no temporary left behind
  EXPECT_TRUE(namesIn(dir / "closed").empty());
}
