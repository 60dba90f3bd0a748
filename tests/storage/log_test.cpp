#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "storage/log.h"
#include "storage/log_stamp.h"
#include "storage/paths.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

TEST(Log, StampIsIso8601UtcToTheSecond) {
  const std::pair<std::time_t, const char*> rows[] = {
      {0, "1970-01-01T00:00:00Z"},
      {1748765730, "2025-06-01T08:15:30Z"},
      {951782400, "2000-02-29T00:00:00Z"},
      {1735689599, "2024-12-31T23:59:59Z"},
      {253402300799, "9999-12-31T23:59:59Z"},
  };
  for (const auto& [seconds, expected] : rows) EXPECT_EQ(Log::detail::stamp(seconds), expected);
}

TEST(Log, RecordIsStampSpaceMessageNewline) {
  // No root folder at all: the first record makes it and a file that holds only that record.
  const fs::path root = TestSupport::useFreshRoot() / "a" / "b";
  setenv("TDL_HOME", root.c_str(), 1);
  const std::string messages[] = {"extension started", "", "new file: “报告 \"v1\".txt”", "two\nlines"};

  const std::time_t before = std::time(nullptr);
  for (const std::string& message : messages) Log::write(message);
  Log::flush();
  const std::time_t after = std::time(nullptr);

  const std::string text = readFile(Paths::log());
  std::string expectedTail;
  size_t at = 0;
  for (const std::string& message : messages) {
    const std::string stamp = text.substr(at, 20);
    EXPECT_TRUE(stamp == Log::detail::stamp(before) || stamp == Log::detail::stamp(after)) << stamp;
    EXPECT_EQ(text.substr(at + 20, message.size() + 2), " " + message + "\n");
    at += 20 + message.size() + 2;
  }
  EXPECT_EQ(at, text.size());
}

TEST(Log, DeletesTheFileOnlyWhenPastTheLimit) {
  TestSupport::useFreshRoot();
  const fs::path file = Paths::log();
  struct Row {
    size_t existing;
    size_t kept;
  };
  const Row rows[] = {{500000, 500000}, {500001, 0}, {0, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.existing);
    writeFile(file, std::string(row.existing, 'x'));
    Log::write("next");
    Log::flush();
    const std::string text = readFile(file);
    EXPECT_EQ(text.size(), row.kept + 26);
    EXPECT_TRUE(text.ends_with(" next\n"));
  }
}

TEST(Log, KeepsTheOrderOfCallsAcrossThreads) {
  TestSupport::useFreshRoot();
  std::thread([] { Log::write("first"); }).join();
  std::thread([] { Log::write("second"); }).join();

  constexpr int kThreads = 4, kEach = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kEach; ++i) Log::write("t" + std::to_string(t) + " " + std::to_string(i));
    });
  for (auto& t : threads) t.join();
  Log::flush();

  const std::vector<std::string> lines = linesOf(readFile(Paths::log()));
  ASSERT_EQ(lines.size(), 2u + kThreads * kEach);
  EXPECT_EQ(lines[0].substr(21), "first");
  EXPECT_EQ(lines[1].substr(21), "second");
  std::vector<int> next(kThreads, 0);
  const std::regex form(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ t(\d) (\d+))");
  for (size_t i = 2; i < lines.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, form)) << lines[i];
    EXPECT_EQ(std::stoi(m[2]), next[std::stoi(m[1])]++);
  }
}

TEST(Log, SurvivesARootThatCannotBeCreated) {
  const fs::path base = TestSupport::useFreshRoot();
  writeFile(base / "plain", "x");
  setenv("TDL_HOME", (base / "plain" / "root").c_str(), 1);
  Log::write("dropped");
  Log::flush();
  EXPECT_FALSE(fs::exists(Paths::log()));
}

TEST(Log, ProcessMayExitWhileTheWriterIsBusy) {
  TestSupport::useFreshRoot();
  // In a child: queue plenty, then leave without flushing, while the writer is mid-way.
  EXPECT_EXIT(
      {
        for (int i = 0; i < 20000; ++i) Log::write("busy " + std::to_string(i));
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  for (const std::string& line : linesOf(readFile(Paths::log()))) EXPECT_TRUE(line.starts_with("20")) << line;
}
