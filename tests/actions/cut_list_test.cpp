#include "actions/cut_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "actions/failure.h"
#include "fakes/fake_desktop.h"
#include "file_fixtures.h"
#include "storage/paths.h"
#include "support/logged.h"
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
  Actions::setCut({dir / "a", dir / "missing", dir / "folder/", dir / "dangling"});
  const std::string stored = readFile(Paths::cut());
  EXPECT_EQ(Actions::cutItems(), (std::vector<fs::path>{dir / "a", dir / "folder"}));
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

TEST(CutList, LongValidListIsReadWithItsRepeats) {
  TestSupport::useFreshRoot();
  TestSupport::TempDir dir;
  writeFile(dir / "a", "");
  std::string list = "[";
  for (int i = 0; i < 20000; ++i) list += "\"" + (dir / "a").string() + "\",";
  list.back() = ']';
  writeFile(Paths::cut(), list);
  EXPECT_EQ(Actions::cutItems().size(), 20000u);
}

TEST(CutList, EachPathIsStoredOnceAndTheRootIsRefused) {
  TestSupport::useFreshRoot();
  TestSupport::TempDir dir;
  writeFile(dir / "a", "");
  fs::create_directory(dir / "b");
  const std::string d = dir.path().string();
  EXPECT_EQ(Actions::setCut({dir / "a", d + "/b/", d + "//a", dir / "b", d + "/b/../a"}), 2u);
  EXPECT_EQ(Actions::cutItems(), (std::vector<fs::path>{dir / "a", dir / "b"}));

  for (const fs::path root : {"/", "//", "/tmp/..", "/."}) {
    EXPECT_EQ(failureOf([&] { Actions::setCut({dir / "a", root}); }), "“/”不能剪切") << root;
    EXPECT_EQ(Actions::cutItems().size(), 2u) << "a refused cut changes nothing";
  }
}

// What a cut writes, a paste can read: a list whose written form would pass the one limit is
// refused, and the older list dropped; one just under it is written (and read, being no larger
// than the limit: reading 64 MiB back takes minutes under the sanitizers).
TEST(CutList, ACutPasteCouldNotReadIsRefused) {
  TestSupport::useFreshRoot();
  TestSupport::TempDir dir;
  writeFile(dir / "a", "");
  Actions::setCut({dir / "a"});
  // Bytes that are not UTF-8 are written as %XX, three bytes each: the written list is three
  // times the paths.
  const std::string name(4000, '\xff');
  std::vector<fs::path> many;
  while (many.size() * 3 * name.size() < Actions::cutListLimit) many.push_back("/" + std::to_string(many.size()) + name);
  EXPECT_EQ(failureOf([&] { Actions::setCut(many); }), "剪切失败：要剪切的路径太多，超过了 64 MiB");
  EXPECT_FALSE(fs::exists(Paths::cut())) << "the older list is dropped";

  many.resize(Actions::cutListLimit / (3 * name.size() + 100));
  EXPECT_EQ(Actions::setCut(many), many.size());
  EXPECT_GT(fs::file_size(Paths::cut()), Actions::cutListLimit / 100 * 99);
  EXPECT_LE(fs::file_size(Paths::cut()), Actions::cutListLimit);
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

// A cut that is not saved says so, and drops the older list where it can, so that a later
// paste does not move what an earlier cut named.
TEST(CutList, UnsavedCutIsAFailureAndDropsTheOlderList) {
  const fs::path root = TestSupport::useFreshRoot();
  openToOthers(root);
  TestSupport::TempDir dir;
  openToOthers(dir.path());
  writeFile(dir / "a", "");
  writeFile(dir / "b", "");

  // A read-only storage folder holding the user's own list: the list is emptied in place.
  Actions::setCut({dir / "a"});
  ASSERT_EQ(::chown(Paths::cut().c_str(), 65534, 65534), 0);
  fs::permissions(root, fs::perms(0555));
  {
    Unprivileged asUser;
    EXPECT_EQ(failureOf([&] { Actions::setCut({dir / "b"}); }), "剪切失败：Permission denied");
    EXPECT_TRUE(Actions::cutItems().empty());
  }
  EXPECT_EQ(namesIn(root), (std::set<std::string>{"cut.json"}));

  // A list that is not the user's to change (a root linked into someone else's folder): it
  // stays, and the message says so.
  fs::permissions(root, fs::perms(0755));
  Actions::setCut({dir / "a"});
  fs::permissions(root, fs::perms(0555));
  {
    Unprivileged asUser;
    EXPECT_EQ(failureOf([&] { Actions::setCut({dir / "b"}); }),
              "剪切失败：Permission denied；上次剪切的列表没能清掉，粘贴仍会移动那些文件");
  }
  EXPECT_EQ(Actions::cutItems(), (std::vector<fs::path>{dir / "a"}));
}

// Something other than a file in the list's place is no list: a cut says only why it failed, and
// a paste leaves it where it is.
TEST(CutList, AFolderInPlaceOfTheListIsNoList) {
  const fs::path root = TestSupport::useFreshRoot();
  TestSupport::TempDir dir;
  writeFile(dir / "a", "");
  fs::remove_all(root);
  writeFile(Paths::cut() / "inside", "");
  EXPECT_EQ(failureOf([&] { Actions::setCut({dir / "a"}); }), "剪切失败：Is a directory");
  EXPECT_TRUE(Actions::paste(dir.path()).empty());
  EXPECT_TRUE(fs::exists(Paths::cut() / "inside"));
  EXPECT_EQ(namesIn(root), std::set<std::string>{"cut.json"});
  fs::remove_all(Paths::cut());
}

TEST(CutList, UnsavedCutOnAFullDiskRemovesTheOlderList) {
  TestSupport::SmallFileSystem small("64k");
  if (!small.ok()) GTEST_SKIP() << "cannot mount a tmpfs";
  setenv("TDL_HOME", small.path().c_str(), 1);
  TestSupport::TempDir dir;
  writeFile(dir / "a", "");
  writeFile(dir / "b", "");
  Actions::setCut({dir / "a"});
  fillUp(small.path());
  EXPECT_EQ(failureOf([&] { Actions::setCut({dir / "b"}); }), "剪切失败：No space left on device");
  EXPECT_TRUE(Actions::cutItems().empty());
  EXPECT_FALSE(fs::exists(Paths::cut()));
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
  writeFile(dir / "b.txt", "b");
  fs::create_directory(dir / "sub");
  const fs::path dotted = dir.path().string() + "/sub/../b.txt";
  Actions::setCut({dir / "a.txt", dotted, dir / "sub"});
  EXPECT_EQ(Actions::paste(dir.path().string() + "//./"),
            (std::vector<fs::path>{dir / "a.txt", dotted, dir / "sub"}));
  EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"a.txt", "b.txt", "sub"}));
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

// The items a stopped paste did not reach stay where they are and stay cut, unless a newer cut
// was made while the paste ran.
TEST(Paste, AStopEndsThePasteAfterTheCurrentItemAndTheRestStayCut) {
  const fs::path root = TestSupport::useFreshRoot();
  TestSupport::TempDir dir;
  const fs::path a = dir / "src" / "a.txt", b = dir / "src" / "b.txt", c = dir / "src" / "c.txt";
  for (const fs::path& item : {a, b, c}) writeFile(item, "");
  Actions::setCut({a, b, c});
  fs::create_directories(dir / "dest");

  Platform::Fake::Progress progress;
  progress.stopAt = 0;  // the user stops while the first item moves
  EXPECT_EQ(Actions::paste(dir / "dest", &progress), (std::vector<fs::path>{dir / "dest" / "a.txt"}));
  EXPECT_EQ(progress.steps(), (std::vector<std::string>{"粘贴 0/3", "end"}));
  EXPECT_EQ(Actions::cutItems(), (std::vector<fs::path>{b, c}));
  const auto logged = TestSupport::loggedMessages();  // waits for the log to be written
  EXPECT_NE(std::find(logged.begin(), logged.end(), "paste stopped after 1 of 3 item(s)"), logged.end());
  EXPECT_EQ(namesIn(root), (std::set<std::string>{"cut.json", "tdl.log"}));

  struct CutMeanwhile : Platform::Fake::Progress {
    fs::path item;
    void advance(const std::string& what, size_t done, size_t total) override {
      if (done == 0) Actions::setCut({item});
      Progress::advance(what, done, total);
    }
  } meanwhile;
  meanwhile.item = a.parent_path();
  meanwhile.stopAt = 0;
  EXPECT_EQ(Actions::paste(dir / "dest", &meanwhile), (std::vector<fs::path>{dir / "dest" / "b.txt"}));
  EXPECT_TRUE(fs::exists(c));
  EXPECT_EQ(Actions::cutItems(), std::vector<fs::path>{a.parent_path()});
  EXPECT_EQ(TestSupport::loggedMessages().back(), "paste: the items not pasted are no longer cut, a newer cut list is there");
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

// However the destination is reached (a symlink, a second mount of the same files), a folder
// is never moved into itself, and an item whose folder it already is stays where it is.
TEST(Paste, IntoItselfAndAlreadyThereAreJudgedByIdentity) {
  TestSupport::useFreshRoot();
  TestSupport::TempDir dir;
  writeFile(dir / "photos" / "2024" / "a.jpg", "a");
  writeFile(dir / "photos" / "b.jpg", "b");
  fs::create_symlink(dir / "photos", dir / "link");
  const auto expectPhotosWhole = [&](const fs::path& into) {
    EXPECT_EQ(namesIn(dir / "photos"), (std::set<std::string>{"2024", "b.jpg"})) << into;
    EXPECT_EQ(namesIn(dir / "photos" / "2024"), std::set<std::string>{"a.jpg"}) << into;
  };
  const auto expectRefusedAndKept = [&](const fs::path& into) {
    Actions::setCut({dir / "photos"});
    EXPECT_EQ(failureOf([&] { Actions::paste(into); }), "有文件没移过去：“photos”不能移进它自己里面") << into;
    expectPhotosWhole(into);
    Actions::setCut({dir / "photos" / "b.jpg"});
    EXPECT_EQ(Actions::paste(into.parent_path()), std::vector<fs::path>{dir / "photos" / "b.jpg"}) << into;
    expectPhotosWhole(into);
  };
  expectRefusedAndKept(dir / "link" / "2024");

  // The mount makes rename(2) fail with EXDEV: the move turns into copy and remove, and the
  // copy would land inside the source that is then removed.
  BindMount alias(dir / "photos", dir / "alias");
  if (!alias.ok()) GTEST_SKIP() << "cannot bind-mount here (mount(2) refused: needs root and CAP_SYS_ADMIN)";
  expectRefusedAndKept(dir / "alias" / "2024");
  EXPECT_FALSE(fs::exists(Paths::cut()));
}

// Through a FUSE mirror the destination has device numbers of its own, so no identity gives it
// away: the copy finds itself inside the source, and stops there instead of recursing into
// itself until the path is too long, or being removed with the source.
TEST(Paste, IntoItselfThroughAFuseMirrorMovesNothing) {
  TestSupport::useFreshRoot();
  TestSupport::TempDir dir;
  writeFile(dir / "photos" / "2024" / "a.jpg", "a");
  writeFile(dir / "photos" / "b.jpg", "b");
  FuseMirror mirror(dir / "photos", dir / "mirror");
  if (!mirror.ok()) GTEST_SKIP() << "no FUSE mirror here (bindfs and /dev/fuse needed)";
  Actions::setCut({dir / "photos"});
  EXPECT_EQ(failureOf([&] { Actions::paste(dir / "mirror" / "2024"); }), "有文件没移过去：“photos”不能移进它自己里面");
  EXPECT_EQ(namesIn(dir / "photos"), (std::set<std::string>{"2024", "b.jpg"}));
  EXPECT_EQ(namesIn(dir / "photos" / "2024"), std::set<std::string>{"a.jpg"});
}

// A paste killed part-way left its claim on the list and the hidden folder it was copying.
// The next paste removes that copy, puts the list back (unless a newer cut replaced it) and
// leaves the claims of pastes still running alone.
TEST(Paste, CleansUpAfterAPasteThatWasKilled) {
  const fs::path root = TestSupport::useFreshRoot();
  TestSupport::TempDir dir;
  writeFile(dir / "a.txt", "a");
  writeFile(dir / "b.txt", "b");
  const fs::path unfinished = dir / "dest" / ".tandrel-Zz9abc";
  writeFile(unfinished / "half" / "copy", "half");
  fs::create_directory(dir / "here");
  const auto killedPaste = [&](const std::vector<fs::path>& list, const std::string& copying) {
    Actions::setCut(list);
    const std::string stem = (root / (".cut.json-" + std::to_string(goneProcess()) + "-0")).string();
    fs::rename(Paths::cut(), stem + ".pasting");
    if (!copying.empty()) writeFile(stem + ".copying", copying);
  };
  killedPaste({dir / "a.txt", dir / "b.txt"}, unfinished.string());
  const std::string running = ".cut.json-" + std::to_string(::getppid()) + "-0.pasting";
  writeFile(root / running, "[]");

  EXPECT_EQ(Actions::paste(dir / "here"), (std::vector<fs::path>{dir / "here" / "a.txt", dir / "here" / "b.txt"}));
  EXPECT_TRUE(fs::is_empty(dir / "dest"));

  // A newer cut wins over the list of a killed paste; a note naming anything but a hidden copy
  // of ours removes nothing.
  writeFile(dir / "c.txt", "c");
  writeFile(dir / "d.txt", "d");
  killedPaste({dir / "c.txt"}, (dir / "d.txt").string());
  Actions::setCut({dir / "d.txt"});
  EXPECT_EQ(Actions::paste(dir / "here"), std::vector<fs::path>{dir / "here" / "d.txt"});
  EXPECT_TRUE(fs::exists(dir / "c.txt"));

  const auto logged = TestSupport::loggedMessages();  // waits for the log to be written
  EXPECT_EQ(namesIn(root), (std::set<std::string>{running, "tdl.log"}));
  EXPECT_EQ(logged,
            (std::vector<std::string>{"paste: removed the unfinished copy " + unfinished.string() + " of an interrupted paste",
                                      "paste: put back the cut list of an interrupted paste",
                                      "paste: dropped the cut list of an interrupted paste, a newer one is there"}));
}
