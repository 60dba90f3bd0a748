/*
 * Checks where the program keeps its files and what it puts there at first. The rules that choose
 * the root and the home folder are tested as functions of plain values, without touching the
 * environment. The rest goes through Paths itself, which fixes the root at first use, so TDL_HOME
 * is set before a location is asked for. The last tests run ensure on folders in different states
 * and compare the names and contents it leaves.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "storage/paths.h"
#include "storage/root_rule.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using TestSupport::namesIn;
using TestSupport::readFile;
using TestSupport::TempDir;
using TestSupport::writeFile;

TEST(RootRule, PicksTheRootFromTheEnvironment) {
  // A null pointer stands for an unset variable, which the rows keep apart from an empty one.
  struct Row {
    const char* tdlHome;
    const char* xdgConfigHome;
    const char* expected;
  };
  const std::string home = "/home/李 雷";
  const Row rows[] = {
      {"/tmp/x", "/xdg", "/tmp/x"},                       // TDL_HOME wins, nothing appended
      {"/tmp/x/", nullptr, "/tmp/x/"},                    // taken exactly as given
      {"rel/dir", nullptr, "rel/dir"},                    // relative allowed
      {"", "/xdg", "/xdg/tandrel"},                       // empty TDL_HOME is no TDL_HOME
      {nullptr, "/xdg conf/中文", "/xdg conf/中文/tandrel"},  // an absolute XDG_CONFIG_HOME
      {nullptr, "xdg", "/home/李 雷/.config/tandrel"},     // a relative one is ignored
      {nullptr, "", "/home/李 雷/.config/tandrel"},
      {nullptr, nullptr, "/home/李 雷/.config/tandrel"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.tdlHome ? row.tdlHome : "(unset)") + " | " +
                 (row.xdgConfigHome ? row.xdgConfigHome : "(unset)"));
    EXPECT_EQ(Paths::detail::rootFrom(row.tdlHome, row.xdgConfigHome, home), fs::path(row.expected));
  }
}

// Null and empty are treated alike in both places, so the search goes on from the database to the
// environment and then to "/".
TEST(RootRule, HomeComesFromTheUserDatabaseFirst) {
  struct Row {
    const char* database;
    const char* env;
    const char* expected;
  };
  const Row rows[] = {
      {"/home/db", "/home/env", "/home/db"},
      {nullptr, "/home/env", "/home/env"},  // no entry: the platform's home
      {"", "/home/env", "/home/env"},       // an empty field counts as missing
      {nullptr, nullptr, "/"},              // nothing at all: a folder nobody else can write
      {nullptr, "", "/"},
  };
  for (const Row& row : rows) EXPECT_EQ(Paths::detail::homeFrom(row.database, row.env), row.expected);
}

TEST(Paths, RootIsFixedOnceAndTakenRelativeToTheCurrentFolder) {
  TempDir temp;
  const fs::path before = fs::current_path();
  fs::current_path(temp.path());
  setenv("TDL_HOME", "my root", 1);

  // Each thread writes to its own element and the vector does not grow meanwhile, so no lock is
  // needed. The eight first calls may race, yet must agree on one root.
  std::vector<fs::path> seen(8);
  std::vector<std::thread> threads;
  for (auto& slot : seen) threads.emplace_back([&slot] { slot = Paths::root(); });
  for (auto& t : threads) t.join();

  // Changes both things the root was computed from, the variable and the current folder. A root
  // worked out again, or kept as a relative path, would now differ.
  setenv("TDL_HOME", "/elsewhere", 1);
  fs::current_path(before);
  const fs::path expected = temp.path() / "my root";
  for (const fs::path& root : seen) EXPECT_EQ(root, expected);
  EXPECT_EQ(Paths::root(), expected);
  EXPECT_EQ(Paths::config(), expected / "config.json");
  EXPECT_EQ(Paths::cut(), expected / "cut.json");
  EXPECT_EQ(Paths::log(), expected / "tdl.log");
  EXPECT_EQ(Paths::templates(), expected / "Templates");
  EXPECT_FALSE(fs::exists(expected));  // computing a location creates nothing
}

TEST(Paths, RealHomeIgnoresTdlHomeAndAsksTheUserDatabase) {
  TestSupport::useFreshRoot();
  // A wrong value on purpose: it may show up only when the database has no home for this user.
  setenv("HOME", "/not/the/database/home", 1);
  const passwd* entry = getpwuid(getuid());
  // The user may have no entry at all, as can happen in a container, or an empty field; the
  // expected value then is HOME.
  if (entry && entry->pw_dir && *entry->pw_dir) {
    EXPECT_EQ(Paths::realHome(), entry->pw_dir);
  } else {
    EXPECT_EQ(Paths::realHome(), "/not/the/database/home");
  }
}

TEST(Paths, EnsureSeedsOnlyAFolderWithoutVisibleEntries) {
  // One level below the fresh folder, so the root itself can be missing when a row begins.
  const fs::path root = TestSupport::useFreshRoot() / "fresh";
  setenv("TDL_HOME", root.c_str(), 1);
  const fs::path templates = Paths::templates();
  const std::set<std::string> seeded = {"文本文件.txt", "Markdown.md"};

  struct Row {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // name, content; "/" ending = folder
    std::set<std::string> expected;
  };
  // Hidden files do not count as content, but one visible entry of any kind, even a folder, stops
  // the seeding. In the last row the user's own Markdown.md is kept and the text file is not added
  // beside it.
  const Row rows[] = {
      {"no root at all", {}, seeded},
      {"only a hidden file", {{".DS_Store", "x"}}, {".DS_Store", "文本文件.txt", "Markdown.md"}},
      {"one visible folder", {{"子 文件夹/", ""}}, {"子 文件夹"}},
      {"a user template", {{"报告 \"v1\"\n.txt", "keep me"}}, {"报告 \"v1\"\n.txt"}},
      {"a user template named like a default", {{"Markdown.md", "# mine"}}, {"Markdown.md"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Takes away what the previous row left, seeded files included, so each row starts without a
    // root.
    fs::remove_all(root);
    for (const auto& [name, content] : row.files) {
      if (name.ends_with('/')) fs::create_directories(templates / name);
      else writeFile(templates / name, content);
    }
    Paths::ensure();
    // Compares the full set of names, so an extra file fails as well as a missing one.
    EXPECT_EQ(namesIn(templates), row.expected);
    for (const auto& [name, content] : row.files)
      if (!name.ends_with('/')) {
        EXPECT_EQ(readFile(templates / name), content);
      }
    // Both names are expected just in the rows where ensure did the seeding, and the files it
    // makes are empty.
    if (row.expected.contains("文本文件.txt") && row.expected.contains("Markdown.md")) {
      EXPECT_EQ(fs::file_size(templates / "文本文件.txt"), 0u);
      EXPECT_EQ(fs::file_size(templates / "Markdown.md"), 0u);
    }
  }
}

// What counts is whether the folder is empty of visible entries now, not whether it was seeded
// before.
TEST(Paths, EnsureRunTwiceCreatesNothingNewAndRestoresRemovedDefaults) {
  const fs::path templates = TestSupport::useFreshRoot() / "Templates";
  Paths::ensure();
  writeFile(templates / "文本文件.txt", "edited");
  fs::remove(templates / "Markdown.md");
  Paths::ensure();  // one visible entry left: nothing is added or touched
  EXPECT_EQ(namesIn(templates), std::set<std::string>{"文本文件.txt"});
  EXPECT_EQ(readFile(templates / "文本文件.txt"), "edited");

  // With the last visible entry gone the folder counts as empty again, so both files return.
  fs::remove(templates / "文本文件.txt");
  Paths::ensure();
  EXPECT_EQ(namesIn(templates), (std::set<std::string>{"文本文件.txt", "Markdown.md"}));
}

// The path runs through a plain file, so no folder can be made there. ensure has to come back
// without throwing, since an exception would fail the test.
TEST(Paths, EnsureSwallowsARootThatCannotBeCreated) {
  const fs::path base = TestSupport::useFreshRoot();
  writeFile(base / "plain file", "x");
  setenv("TDL_HOME", (base / "plain file" / "root").c_str(), 1);
  Paths::ensure();
  EXPECT_FALSE(fs::exists(Paths::templates()));
}
