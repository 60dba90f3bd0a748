/*
 * Checks the log from the caller's side: records are queued by write, put in the file by a
 * background writer, and read back here as text. Most tests call flush before reading, because
 * until then a record may still be waiting. The others leave it out on purpose, to see records
 * arrive unaided, the process exit with work queued, or the calling thread do the writing. The
 * root folder has to be chosen before the first record, since the file lives below it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <cctype>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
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

// A newline at the very end adds no empty line, so the count equals the number of records.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The buffer is filled to its last character and has no closing NUL, so the string is built with
// an explicit length.
std::string stampOf(std::time_t seconds) {
  char out[Log::detail::kStampLength];
  Log::detail::formatStamp(seconds, out);
  return std::string(out, sizeof out);
}

// "2025-06-01T08:15:30Z" in shape: a digit wherever the pattern has one.
bool isStamp(std::string_view text) {
  constexpr std::string_view shape = "0000-00-00T00:00:00Z";
  // Comes first so that the loop can index both texts by the same position.
  if (text.size() != shape.size()) return false;
  for (size_t i = 0; i < shape.size(); ++i)
    if (shape[i] == '0' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != shape[i]) return false;
  return true;
}

}  // namespace

// The rows include the epoch, a leap day in a century year, the last second of a year and the last
// second that fits a four-digit year.
TEST(Log, StampIsIso8601UtcToTheSecond) {
  const std::pair<std::time_t, const char*> rows[] = {
      {0, "1970-01-01T00:00:00Z"},
      {1748765730, "2025-06-01T08:15:30Z"},
      {951782400, "2000-02-29T00:00:00Z"},
      {1735689599, "2024-12-31T23:59:59Z"},
      {253402300799, "9999-12-31T23:59:59Z"},
  };
  for (const auto& [seconds, expected] : rows) EXPECT_EQ(stampOf(seconds), expected);
}

TEST(Log, RecordIsStampSpaceMessageNewline) {
  // No root folder at all: the first record makes it and a file that holds only that record.
  const fs::path root = TestSupport::useFreshRoot() / "a" / "b";
  // Points two levels below the fresh folder, at a path that does not exist yet.
  setenv("TDL_HOME", root.c_str(), 1);
  // Each record is one line: control characters in a message (a file name's) are escaped, so
  // none can start a forged record or reach a terminal that shows the log.
  const std::pair<std::string, std::string> messages[] = {
      {"extension started", "extension started"},
      {"", ""},
      {"new file: “报告 \"v1\".txt”", "new file: “报告 \"v1\".txt”"},
      {"new file: x\n2026-01-01T00:00:00Z fake", "new file: x\\n2026-01-01T00:00:00Z fake"},
      {"error: \x1b[31mred\r", "error: \\x1b[31mred\\r"},
  };

  // The two clock readings bracket the calls, so a stamp is right if it equals any second from
  // before to after.
  const std::time_t before = std::time(nullptr);
  for (const auto& [given, written] : messages) Log::write(given);
  Log::flush();
  const std::time_t after = std::time(nullptr);

  const std::string text = readFile(Paths::log());
  size_t at = 0;
  // Walks the file by byte offset: 20 for the stamp, then a space, the escaped message and a
  // newline. The empty message therefore takes 22 bytes. Searching for line ends instead would
  // hide a newline that was not escaped.
  for (const auto& [given, written] : messages) {
    const std::string stamp = text.substr(at, 20);
    bool duringTheCall = false;  // the moment of the call, not of the write
    for (std::time_t t = before; t <= after; ++t) duringTheCall = duringTheCall || stamp == stampOf(t);
    EXPECT_TRUE(duringTheCall) << stamp;
    EXPECT_EQ(text.substr(at + 20, written.size() + 2), " " + written + "\n");
    at += 20 + written.size() + 2;
  }
  // Nothing may follow the last record.
  EXPECT_EQ(at, text.size());
}

// The size is looked at before the new record is added, and a file over the limit is dropped
// whole, not trimmed.
TEST(Log, DeletesTheFileOnlyWhenPastTheLimit) {
  TestSupport::useFreshRoot();
  const fs::path file = Paths::log();
  struct Row {
    size_t existing;
    size_t kept;
  };
  // A file of exactly 500000 bytes is still kept; one more byte and it goes.
  const Row rows[] = {{500000, 500000}, {500001, 0}, {0, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.existing);
    writeFile(file, std::string(row.existing, 'x'));
    Log::write("next");
    Log::flush();
    const std::string text = readFile(file);
    // The new record takes 26 bytes: 20 of stamp, a space, "next" and a newline. The first row so
    // ends at 500026, already past the limit, and the second at 26.
    EXPECT_EQ(text.size(), row.kept + 26);
    EXPECT_TRUE(text.ends_with(" next\n"));
  }
}

TEST(Log, KeepsTheOrderOfCallsAcrossThreads) {
  TestSupport::useFreshRoot();
  // Joining the first thread before starting the second fixes the order of the two calls, so their
  // order in the file can be checked exactly.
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
  // 2 records from the lone threads and 4 * 500 from the group make 2002.
  ASSERT_EQ(lines.size(), 2u + kThreads * kEach);
  EXPECT_EQ(lines[0].substr(21), "first");
  EXPECT_EQ(lines[1].substr(21), "second");
  // Holds the number expected next from each thread. Threads may interleave freely, but the
  // numbers of any one of them must rise by one without gaps.
  std::vector<int> next(kThreads, 0);
  for (size_t i = 2; i < lines.size(); ++i) {
    int thread = -1, number = -1;
    ASSERT_TRUE(isStamp(lines[i].substr(0, 20)) && std::sscanf(lines[i].c_str() + 20, " t%d %d", &thread, &number) == 2)
        << lines[i];
    // Must hold before the value is used as an index.
    ASSERT_TRUE(thread >= 0 && thread < kThreads);
    EXPECT_EQ(number, next[thread]++);
  }
}

TEST(Log, SurvivesARootThatCannotBeCreated) {
  const fs::path base = TestSupport::useFreshRoot();
  // A plain file in the middle of the path makes it impossible to create the folder below it, even
  // for root.
  writeFile(base / "plain", "x");
  setenv("TDL_HOME", (base / "plain" / "root").c_str(), 1);
  Log::write("dropped");
  Log::flush();
  EXPECT_FALSE(fs::exists(Paths::log()));
}

// Opening a pipe for writing normally blocks until somebody reads it, which would leave flush
// waiting forever.
TEST(Log, ANamedPipeInPlaceOfTheFileDoesNotStopTheWriter) {
  TestSupport::useFreshRoot();
  ASSERT_EQ(mkfifo(Paths::log().c_str(), 0600), 0);
  Log::write("dropped");
  Log::flush();
  fs::remove(Paths::log());
  // The writer must still be running, and must make a regular file now that the pipe is gone.
  Log::write("kept");
  Log::flush();
  EXPECT_TRUE(readFile(Paths::log()).ends_with(" kept\n"));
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
  // Does not count the lines, as records still queued at exit may be lost. Those that did arrive
  // must start with a whole stamp.
  for (const std::string& line : linesOf(readFile(Paths::log()))) EXPECT_TRUE(isStamp(line.substr(0, 20))) << line;
}

TEST(Log, RecordsReachTheFileWithoutFlushBothRightAfterWritingAndAfterALongIdleSpell) {
  const fs::path root = TestSupport::useFreshRoot();
  // Polls every 10 ms and returns as soon as the message is there, so a long wait happens only on
  // failure.
  const auto appears = [&](const std::string& message) {
    for (int i = 0; i < 400; ++i) {  // bounded: up to 4 s
      if (readFile(root / "tdl.log").find(message) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  };
  Log::write("first");
  EXPECT_TRUE(appears("first"));
  Log::write("while dozing");
  EXPECT_TRUE(appears("while dozing"));
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // the writer falls into deep sleep
  Log::write("after idling");
  EXPECT_TRUE(appears("after idling"));
}

TEST(Log, OnTheCallingThreadRecordsAreWrittenAtOnceAndNoThreadIsStarted) {
  // A fresh process of its own: the writer is made once per process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const fs::path root = TestSupport::useFreshRoot();
  // The exit code carries both results back to the parent. /proc/self/task has one entry for each
  // thread, so a count of 1 means the main thread is alone.
  EXPECT_EXIT(
      {
        Log::writeOnCallingThread();
        Log::write("at once");
        const bool written = readFile(root / "tdl.log").find("at once") != std::string::npos;
        const auto threads = std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator());
        std::exit(written && threads == 1 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
