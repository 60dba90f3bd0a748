#include "actions/cut_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "actions/failure.h"
#include "file_fixtures.h"
#include "storage/paths.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace ActionsTest;
using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

using TestSupport::failureOf;

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

// --- the list file ------------------------------------------------------------------------------

TEST(CutList, ExactWrittenFormAndRoundTrip) {
  // The root does not exist yet: writing the list creates it.
  const fs::path root = TestSupport::useFreshRoot() / "deeper" / "root";
  setenv("TDL_HOME", root.c_str(), 1);
  TestSupport::TempDir dir;
  const std::vector<std::string> names = {"a b.txt", "中文 名字", "q\"uote'", "back\\slash", "new\nline",
                                          "-dash", "e\xcc\x81"};
  std::vector<fs::path> urls;
  for (const std::string& name : names) {
    writeFile(dir / name, "");
    urls.push_back(dir / name);
  }

  Actions::setCut(urls);
  const std::string d = replaceAll(dir.path().string(), "/", "\\/");
  EXPECT_EQ(readFile(Paths::cut()), "[\"" + d + "\\/a b.txt\",\"" + d + "\\/中文 名字\",\"" + d + "\\/q\\\"uote'\",\"" + d +
                                        "\\/back\\\\slash\",\"" + d + "\\/new\\nline\",\"" + d + "\\/-dash\",\"" + d +
                                        "\\/e\xcc\x81\"]");
  EXPECT_EQ(Actions::cutItems(), urls);
  EXPECT_EQ(namesIn(root), (std::set<std::string>{"cut.json"}));  // no temporary left

  Actions::setCut({});
  EXPECT_EQ(readFile(Paths::cut()), "[]");
  EXPECT_TRUE(Actions::cutItems().empty());
  Actions::clearCut();
  EXPECT_FALSE(fs::exists(Paths::cut()));
  Actions::clearCut();  // no list: nothing to do, no failure
}

TEST(CutList, NameThatIsNotUtf8IsKeptAsAFileURL) {
  TestSupport::useFreshRoot();
  TestSupport::TempDir dir;
  writeFile(dir / "ok", "o");
  writeFile(dir / "caf\xe9 %41.txt", "b");
  Actions::setCut({dir / "caf\xe9 %41.txt", dir / "ok"});
  const std::string d = replaceAll(dir.path().string(), "/", "\\/");
  EXPECT_EQ(readFile(Paths::cut()), "[\"file:\\/\\/" + d + "\\/caf%E9%20%2541.txt\",\"" + d + "\\/ok\"]");
  EXPECT_EQ(Actions::cutItems(), (std::vector<fs::path>{dir / "caf\xe9 %41.txt", dir / "ok"}));

  fs::create_directory(dir / "dest");
  EXPECT_EQ(Actions::paste(dir / "dest"), (std::vector<fs::path>{dir / "dest" / "caf\xe9 %41.txt", dir / "dest" / "ok"}));
  EXPECT_EQ(readFile(dir / "dest" / "caf\xe9 %41.txt"), "b");
}

TEST(CutList, KeepsWhatExistsInStoredOrderAndLeavesTheFileAlone) {
  TestSupport::useFreshRoot();
  TestSupport::TempDir dir;
  writeFile(dir / "a", "");
  fs::create_directory(dir / "folder");
  fs::create_symlink(dir / "gone", dir / "dangling");
  Actions::setCut({dir / "a", dir / "missing", dir / "folder/", dir / "dangling", dir / "a"});
  const std::string stored = readFile(Paths::cut());
  EXPECT_EQ(Actions::cutItems(), (std::vector<fs::path>{dir / "a", dir / "folder", dir / "a"}));
  EXPECT_EQ(readFile(Paths::cut()), stored);
}

TEST(CutList, ToleratesAnyFileContent) {
  TestSupport::useFreshRoot();
  TestSupport::TempDir dir;
  writeFile(dir / "a", "");
  writeFile(dir / "b", "");
  const std::string a = dir.path().string() + "/a";
  const std::string b = dir.path().string() + "/b";
  const std::vector<fs::path> both = {a, b};
  const auto longListEndingIn = [&](const std::string& end) {
    std::string text = "[";
    for (int i = 0; i < 100000; ++i) text += "\"" + a + "\",";
    return text + end;
  };
  struct Case {
    std::string content;
    std::vector<fs::path> expected;
  };
  const std::vector<Case> cases = {
      {"[\"" + a + "\",\"" + b + "\"]", both},                                     // "/" unescaped
      {" [\n  \"" + a + "\" ,\n  \"" + replaceAll(b, "/", "\\u002f") + "\"\n] \n", both},  // pretty, \u escapes
      {"[\"a\",\"" + a + "\"]", {a}},                                              // relative paths are not ours
      {"[\"file://" + a + "\",\"file:\\/\\/" + replaceAll(b, "/b", "/%62") + "\"]", both},  // file URLs, escaped bytes
      {"[\"file://" + a + "%2\",\"file://" + a + "%zz\",\"file://a\",\"file:" + a + "\"]", {}},  // not ours
      {"[\"" + a + "\\u0000/x\"]", {}},                                           // a NUL never reaches the system
      {"", {}},
      {"null", {}},
      {"{}", {}},
      {"{\"items\":[\"" + a + "\"]}", {}},
      {"\"" + a + "\"", {}},
      {"[\"" + a + "\",1]", {}},
      {"[null]", {}},
      {"[true,\"" + a + "\"]", {}},
      {"[[\"" + a + "\"]]", {}},
      {"[\"" + a + "\"", {}},   // truncated
      {"[\"" + a, {}},          // truncated inside a string
      {"[\"" + a + "\"] []", {}},  // trailing content
      {"[\"" + a + "\xff\"]", {}},  // not UTF-8
      {std::string(1000000, '['), {}},
      {longListEndingIn("1]"), {}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    writeFile(Paths::cut(), cases[i].content);
    EXPECT_EQ(Actions::cutItems(), cases[i].expected) << "case " << i << ": " << cases[i].content.substr(0, 80);
  }
}

TEST(CutList, LongValidListIsRead) {
  TestSupport::useFreshRoot();
  TestSupport::TempDir dir;
  writeFile(dir / "a", "");
  const std::vector<fs::path> many(20000, dir / "a");
  Actions::setCut(many);
  EXPECT_EQ(Actions::cutItems().size(), many.size());
}

TEST(CutList, HugeOddOrSpecialFilesReadAsNoList) {
  TestSupport::useFreshRoot();
  fs::create_directories(Paths::root());
  {
    // Sparse: larger than any cut list, costs no disk.
    writeFile(Paths::cut(), "[\"/\",");
    ASSERT_EQ(::truncate(Paths::cut().c_str(), off_t(1) << 32), 0);
    EXPECT_TRUE(Actions::cutItems().empty());
    Actions::clearCut();
  }
  ASSERT_EQ(::mkfifo(Paths::cut().c_str(), 0600), 0);  // must not wait for a writer
  EXPECT_TRUE(Actions::cutItems().empty());
  Actions::clearCut();
  fs::create_directory(Paths::cut());
  EXPECT_TRUE(Actions::cutItems().empty());
}

TEST(CutList, UnwritableRootLeavesTheOlderList) {
  const fs::path root = TestSupport::useFreshRoot();
  openToOthers(root);
  TestSupport::TempDir dir;
  openToOthers(dir.path());
  writeFile(dir / "a", "");
  writeFile(dir / "b", "");
  Actions::setCut({dir / "a"});
  fs::permissions(root, fs::perms(0555));
  {
    Unprivileged asUser;
    Actions::setCut({dir / "b"});
    Actions::clearCut();
  }
  EXPECT_EQ(Actions::cutItems(), (std::vector<fs::path>{dir / "a"}));
  EXPECT_EQ(namesIn(root), (std::set<std::string>{"cut.json"}));
}

// --- paste --------------------------------------------------------------------------------------

TEST(Paste, TwoPastesAtOnceMoveEachItemOnce) {
  TestSupport::useFreshRoot();
  OtherFileSystemDir other;
  if (other.path.empty()) GTEST_SKIP() << "no second file system";  // moves there copy, and take time
  TestSupport::TempDir dir;
  std::vector<fs::path> cut;
  for (const std::string name : {"a", "b", "c", "d"}) {
    for (int i = 0; i < 100; ++i) writeFile(dir / name / std::to_string(i), std::string(20000, name[0]));
    cut.push_back(dir / name);
  }
  Actions::setCut(cut);

  const fs::path destinations[] = {other.path / "one", other.path / "two"};
  std::vector<fs::path> pasted[2];
  std::string failures[2];
  std::atomic<int> ready{0};
  std::vector<std::thread> pastes;
  for (int p = 0; p < 2; ++p) {
    fs::create_directory(destinations[p]);
    pastes.emplace_back([&, p] {
      for (++ready; ready < 2;) std::this_thread::yield();
      try {
        pasted[p] = Actions::paste(destinations[p]);
      } catch (const Actions::Failure& failure) {
        failures[p] = failure.description;
      }
    });
  }
  for (auto& paste : pastes) paste.join();

  EXPECT_EQ(failures[0] + failures[1], "");
  EXPECT_EQ(pasted[0].size() + pasted[1].size(), cut.size());  // one paste got the list, the other none
  const fs::path& into = pasted[0].empty() ? destinations[1] : destinations[0];
  for (const fs::path& item : cut) {
    EXPECT_FALSE(fs::exists(item));
    EXPECT_EQ(namesIn(into / item.filename()).size(), 100u) << item;
  }
  EXPECT_TRUE(fs::is_empty(pasted[0].empty() ? destinations[0] : destinations[1]));
  EXPECT_TRUE(fs::is_empty(Paths::root()));  // neither the list nor a claim on it is left
}

TEST(Paste, IntoTheSameFolderMovesNothing) {
  TestSupport::useFreshRoot();
  TestSupport::TempDir dir;
  writeFile(dir / "a.txt", "a");
  fs::create_directory(dir / "sub");
  const fs::path dotted = dir.path().string() + "/sub/../a.txt";
  Actions::setCut({dir / "a.txt", dotted, dir / "sub"});
  EXPECT_EQ(Actions::paste(dir.path().string() + "//./"),
            (std::vector<fs::path>{dir / "a.txt", dotted, dir / "sub"}));
  EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"a.txt", "sub"}));
  EXPECT_FALSE(fs::exists(Paths::cut()));
}

TEST(Paste, MovesUnderFreeNamesWithOddNames) {
  TestSupport::useFreshRoot();
  TestSupport::TempDir dir;
  const std::vector<std::string> names = {"a.txt", "-rf", "it's \"q\"", "new\nline", "中文.md", "e\xcc\x81t\xc3\xa9"};
  std::vector<fs::path> cut;
  for (const std::string& name : names) {
    writeFile(dir / "src" / name, "moved " + name);
    writeFile(dir / "dest" / name, "kept " + name);
    cut.push_back(dir / "src" / name);
  }
  writeFile(dir / "src" / "gone", "");
  cut.push_back(dir / "src" / "gone");
  Actions::setCut(cut);
  fs::remove(dir / "src" / "gone");  // deleted after the cut: left out silently

  const std::vector<fs::path> pasted = Actions::paste(dir / "dest");
  ASSERT_EQ(pasted.size(), names.size());
  EXPECT_EQ(pasted[0], dir / "dest" / "a 2.txt");
  EXPECT_EQ(pasted[1], dir / "dest" / "-rf 2");
  EXPECT_EQ(pasted[4], dir / "dest" / "中文 2.md");
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(readFile(pasted[i]), "moved " + names[i]);
    EXPECT_EQ(readFile(dir / "dest" / names[i]), "kept " + names[i]);
  }
  EXPECT_TRUE(fs::is_empty(dir / "src"));
  EXPECT_FALSE(fs::exists(Paths::cut()));
}

TEST(Paste, CollectsProblemsAndMovesTheRest) {
  TestSupport::useFreshRoot();
  TestSupport::TempDir dir;
  writeFile(dir / "Photos" / "inner" / "p.png", "p");
  writeFile(dir / "photos" / "x", "x");
  writeFile(dir / "b.txt", "b");
  Actions::setCut({dir / "Photos", dir / "b.txt"});
  EXPECT_EQ(failureOf([&] { Actions::paste(dir / "Photos" / "inner"); }),
            "有文件没移过去：“Photos”不能移进它自己里面");
  EXPECT_EQ(readFile(dir / "Photos" / "inner" / "b.txt"), "b");  // the other item still moved
  EXPECT_FALSE(fs::exists(Paths::cut()));

  // A destination that merely begins with the item's path is not inside it.
  writeFile(dir / "c.txt", "c");
  fs::create_directory(dir / "photos-old");
  Actions::setCut({dir / "photos", dir / "c.txt"});
  EXPECT_EQ(Actions::paste(dir / "photos-old"),
            (std::vector<fs::path>{dir / "photos-old" / "photos", dir / "photos-old" / "c.txt"}));

  // Failed moves carry the platform's reason; problems are joined in list order.
  Actions::setCut({dir / "photos-old" / "c.txt", dir / "Photos", dir / "photos-old" / "photos" / "x"});
  EXPECT_EQ(failureOf([&] { Actions::paste(dir / "Photos" / "missing/"); }),
            "有文件没移过去：“c.txt”：No such file or directory；“Photos”不能移进它自己里面；"
            "“x”：No such file or directory");
  EXPECT_EQ(readFile(dir / "photos-old" / "c.txt"), "c");
  EXPECT_EQ(readFile(dir / "photos-old" / "photos" / "x"), "x");
  EXPECT_FALSE(fs::exists(Paths::cut()));
}

TEST(Paste, AFolderThatCannotBeCopiedAcrossNamesTheItemInsideThatStopsIt) {
  TestSupport::useFreshRoot();
  OtherFileSystemDir other;
  if (other.path.empty()) GTEST_SKIP() << "no second file system";
  TestSupport::TempDir dir;
  writeFile(dir / "photos" / "a.png", "a");
  fs::create_directories(dir / "photos" / "inner");
  ASSERT_EQ(::mkfifo((dir / "photos" / "inner" / "pipe").c_str(), 0600), 0);
  Actions::setCut({dir / "photos"});
  EXPECT_EQ(failureOf([&] { Actions::paste(other.path); }),
            "有文件没移过去：“photos/inner/pipe”：Operation not supported");
  EXPECT_EQ(readFile(dir / "photos" / "a.png"), "a");
  EXPECT_TRUE(fs::is_empty(other.path));
}

TEST(Paste, PermissionProblemUsesThePlatformsReason) {
  const fs::path root = TestSupport::useFreshRoot();
  openToOthers(root);
  fs::permissions(root, fs::perms::all);  // the unprivileged paste must be able to clear the list
  TestSupport::TempDir dir;
  openToOthers(dir.path());
  writeFile(dir / "locked" / "a.txt", "a");
  fs::permissions(dir / "locked", fs::perms(0555));
  fs::create_directory(dir / "dest");
  fs::permissions(dir / "dest", fs::perms::all);
  Actions::setCut({dir / "locked" / "a.txt"});
  fs::permissions(Paths::cut(), fs::perms(0644));
  {
    Unprivileged asUser;
    EXPECT_EQ(failureOf([&] { Actions::paste(dir / "dest"); }), "有文件没移过去：“a.txt”：Permission denied");
  }
  EXPECT_EQ(readFile(dir / "locked" / "a.txt"), "a");
  EXPECT_TRUE(fs::is_empty(dir / "dest"));
  EXPECT_FALSE(fs::exists(Paths::cut()));
}
