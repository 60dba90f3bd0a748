#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <optional>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "storage/config_store.h"
#include "storage/log.h"
#include "storage/paths.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

// Sets the settings file's modification time exactly, so that tests never depend on the clock.
void setModified(const fs::path& file, time_t seconds, long nanoseconds) {
  const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

Config hidden(bool showOmbrix) {
  Config config = ConfigStore::defaults();
  config.showOmbrix = showOmbrix;
  config.terminal = "/opt/终端 \"引号\"\n/term";
  return config;
}

}  // namespace

TEST(ConfigStore, WithoutAFileGivesTheDefaults) {
  TestSupport::useFreshRoot();
  const Config first = ConfigStore::load();
  EXPECT_EQ(first, ConfigStore::defaults());
  EXPECT_FALSE(first.terminal.empty());  // the store fills in the installed terminal
  EXPECT_EQ(ConfigStore::load(), first);
  EXPECT_FALSE(fs::exists(Paths::config()));           // loading writes nothing
}

TEST(ConfigStore, RereadsExactlyWhenTheModificationTimeChanges) {
  TestSupport::useFreshRoot();
  const fs::path file = Paths::config();
  const Config defaults = ConfigStore::defaults();
  const auto withOmbrix = [&](bool value) {
    Config c = defaults;
    c.showOmbrix = value;
    return c;
  };

  writeFile(file, R"({"showOmbrix": false})");
  setModified(file, 1700000000, 5);
  EXPECT_EQ(ConfigStore::load(), withOmbrix(false));

  // Another content under the very same time: the cached record stands.
  writeFile(file, R"({"showOmbrix": true, "showTerminal": false})");
  setModified(file, 1700000000, 5);
  EXPECT_EQ(ConfigStore::load(), withOmbrix(false));

  // One nanosecond later is a change.
  setModified(file, 1700000000, 6);
  Config edited = defaults;
  edited.showTerminal = false;
  EXPECT_EQ(ConfigStore::load(), edited);

  // Broken content is remembered as the default record under its own time.
  writeFile(file, "{\"showTerminal\": fal");
  setModified(file, 1700000001, 0);
  EXPECT_EQ(ConfigStore::load(), defaults);
  writeFile(file, "[]");
  setModified(file, 1700000002, 0);
  EXPECT_EQ(ConfigStore::load(), defaults);

  // Present, then absent, then present again.
  writeFile(file, R"({"showOmbrix": false})");
  setModified(file, 1700000003, 0);
  EXPECT_EQ(ConfigStore::load(), withOmbrix(false));
  fs::remove(file);
  EXPECT_EQ(ConfigStore::load(), defaults);
}

TEST(ConfigStore, ANamedPipeInPlaceOfTheFileGivesTheDefaultWithoutBlocking) {
  TestSupport::useFreshRoot();
  ASSERT_EQ(mkfifo(Paths::config().c_str(), 0600), 0);
  EXPECT_EQ(ConfigStore::load(), ConfigStore::defaults());
}

TEST(ConfigStore, FileLargerThanAMebibyteGivesTheDefaultAndOneLogLine) {
  TestSupport::useFreshRoot();
  const std::string settings = R"({"showOmbrix": false})";
  writeFile(Paths::config(), settings + std::string((1 << 20) - settings.size(), ' '));
  EXPECT_FALSE(ConfigStore::load().showOmbrix);  // exactly the limit is read
  EXPECT_EQ(ConfigStore::problem(), std::nullopt);

  writeFile(Paths::config(), settings + std::string((1 << 20) - settings.size() + 1, ' '));
  setModified(Paths::config(), 1700000000, 0);
  EXPECT_EQ(ConfigStore::load(), ConfigStore::defaults());
  EXPECT_EQ(ConfigStore::load(), ConfigStore::defaults());  // still the same file: no second line
  EXPECT_EQ(ConfigStore::problem(), "larger than 1048576 bytes");
  Log::flush();
  const std::string log = readFile(Paths::log());
  EXPECT_EQ(log.substr(20), " settings: " + Paths::config().string() +
                                " is larger than 1048576 bytes; using the defaults\n");
}

TEST(ConfigStore, ProblemSaysWhyTheFileCannotBeRead) {
  TestSupport::useFreshRoot();
  EXPECT_EQ(ConfigStore::problem(), std::nullopt);  // no file is no problem
  writeFile(Paths::config(), "{\"showOmbrix\": false,}");
  EXPECT_TRUE(ConfigStore::problem()->starts_with("parse error at line 1, column 22: syntax error"));
  fs::remove(Paths::config());
  fs::create_directory(Paths::config());
  EXPECT_EQ(ConfigStore::problem(), "not a regular file");
}

TEST(ConfigStore, SaveWritesTheFileSeedsTheRootAndIsReadBack) {
  const fs::path root = TestSupport::useFreshRoot() / "not yet";
  setenv("TDL_HOME", root.c_str(), 1);
  const Config before = ConfigStore::load();  // cached with no file

  ASSERT_TRUE(ConfigStore::save(hidden(false)));
  EXPECT_EQ(readFile(Paths::config()), hidden(false).encode());
  EXPECT_TRUE(fs::exists(Paths::templates() / "Markdown.md"));
  EXPECT_EQ(ConfigStore::load(), hidden(false));

  ASSERT_TRUE(ConfigStore::save(hidden(true)));  // replaces, even within the same clock tick
  EXPECT_EQ(ConfigStore::load(), hidden(true));
  for (const auto& entry : fs::directory_iterator(root))  // no temporary file is left behind
    EXPECT_TRUE(entry.path().filename() == "config.json" || entry.path().filename() == "Templates")
        << entry.path();
  EXPECT_NE(before, hidden(true));
}

// Settings kept elsewhere (a dotfiles folder) through a link stay there: the link is kept and
// the file it leads to is replaced, also when that file is not there yet.
TEST(ConfigStore, SaveWritesThroughASymbolicLink) {
  const fs::path root = TestSupport::useFreshRoot();
  TestSupport::TempDir dotfiles;
  fs::create_directories(root);
  fs::create_symlink(dotfiles / "tandrel.json", root / "link.json");
  fs::create_symlink("link.json", Paths::config());  // a chain, the second link relative

  ASSERT_TRUE(ConfigStore::save(hidden(false)));
  EXPECT_TRUE(fs::is_symlink(Paths::config()));
  EXPECT_TRUE(fs::is_symlink(root / "link.json"));
  EXPECT_EQ(readFile(dotfiles / "tandrel.json"), hidden(false).encode());
  ASSERT_TRUE(ConfigStore::save(hidden(true)));
  EXPECT_EQ(readFile(dotfiles / "tandrel.json"), hidden(true).encode());
  EXPECT_EQ(ConfigStore::load(), hidden(true));
}

TEST(ConfigStore, FailedSaveReturnsFalseAndKeepsTheCache) {
  const fs::path base = TestSupport::useFreshRoot();
  struct Row {
    const char* name;
    fs::path root;
    std::function<void()> setUp;
  };
  // Each row needs its own root, and the root is fixed once per process: run each in a child.
  const Row rows[] = {
      {"root under a regular file", base / "plain" / "root", [&] { writeFile(base / "plain", "x"); }},
      {"settings file is a folder", base / "dir root",
       [&] { fs::create_directories(base / "dir root" / "config.json" / "inside"); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EXIT(
        {
          row.setUp();
          setenv("TDL_HOME", row.root.c_str(), 1);
          const Config cached = ConfigStore::load();
          const Config wanted = hidden(false);
          const bool saved = ConfigStore::save(wanted);
          const bool same = ConfigStore::load() == cached;
          size_t entries = 0;
          std::error_code ec;
          for (auto it = fs::directory_iterator(row.root, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
            ++entries;
          std::exit(!saved && same && entries <= 2 ? 0 : 1);  // config.json folder and Templates at most
        },
        ::testing::ExitedWithCode(0), "");
  }
}

TEST(ConfigStore, ReadersNeverSeeAHalfWrittenFile) {
  TestSupport::useFreshRoot();
  ASSERT_TRUE(ConfigStore::save(hidden(false)));
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 2; ++i)
    readers.emplace_back([&] {
      // Read beside the store, as another process would, so its lock does not hide anything.
      while (!done) {
        const std::optional<Config> seen = Config::decode(readFile(Paths::config()));
        if (!seen || (*seen != hidden(false) && *seen != hidden(true))) ++torn;
      }
    });
  for (int i = 0; i < 60; ++i) ASSERT_TRUE(ConfigStore::save(hidden(i % 2 == 0)));
  done = true;
  for (auto& t : readers) t.join();
  EXPECT_EQ(torn, 0);
}

// A writer that lives on (the settings window) keeps the record it cached; another writer's file
// can carry the very same modification time when both land within one tick of the file system's
// clock. The change must still be made to what is on disk now.
TEST(ConfigStore, ChangeEditsTheFileOnDiskNotTheCachedRecord) {
  TestSupport::useFreshRoot();
  const fs::path file = Paths::config();
  Config first = ConfigStore::defaults();
  ASSERT_TRUE(ConfigStore::save(first));
  setModified(file, 1700000000, 5);
  EXPECT_EQ(ConfigStore::load(), first);

  Config elsewhere = first;
  elsewhere.showTerminal = false;
  writeFile(file, elsewhere.encode());
  setModified(file, 1700000000, 5);

  ASSERT_EQ(ConfigStore::change([](Config& config) { config.showOmbrix = false; }), ConfigStore::Change::saved);
  Config both = elsewhere;
  both.showOmbrix = false;
  EXPECT_EQ(readFile(file), both.encode());
}

TEST(ConfigStore, WritersAtOnceLoseNoChange) {
  TestSupport::useFreshRoot();
  constexpr int kWriters = 4, kChanges = 25;
  ASSERT_EQ(ConfigStore::change([](Config& config) { config.editors.clear(); }), ConfigStore::Change::saved);
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w)
    writers.emplace_back([w] {
      for (int i = 0; i < kChanges; ++i) {
        const std::string entry = "/w" + std::to_string(w) + "/" + std::to_string(i);
        EXPECT_EQ(ConfigStore::change([&](Config& config) { config.editors.push_back(entry); }),
                  ConfigStore::Change::saved);
      }
    });
  for (std::thread& writer : writers) writer.join();
  const std::optional<Config> stored = Config::decode(readFile(Paths::config()));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->editors.size(), std::size_t{kWriters * kChanges});
}

TEST(ConfigStore, ChangeLeavesAFileThatDoesNotReadAloneUnlessForced) {
  TestSupport::useFreshRoot();
  const fs::path file = Paths::config();
  writeFile(file, "{\"showTerminal\": fal");
  const auto hideOmbrix = [](Config& config) { config.showOmbrix = false; };
  EXPECT_EQ(ConfigStore::change(hideOmbrix), ConfigStore::Change::unreadable);
  EXPECT_EQ(readFile(file), "{\"showTerminal\": fal");

  EXPECT_EQ(ConfigStore::change(hideOmbrix, true), ConfigStore::Change::saved);
  Config expected = ConfigStore::defaults();
  expected.showOmbrix = false;
  EXPECT_EQ(readFile(file), expected.encode());
}
