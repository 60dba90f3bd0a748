/*
 * Exercises the file helpers against real files, pipes and a small mounted file system, so that
 * the error numbers come from the kernel. Reading reports a status with the bytes, while saving,
 * copying and writing return 0 or an errno value. The tests check what is left behind after a
 * failure as well as the result itself.
 */
#include "platform/file_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <thread>

#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace Platform::FileIO;
using TestSupport::namesIn;
using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

TEST(ReadWhole, GivesOnlyWholeRegularFilesWithinTheLimit) {
  TestSupport::TempDir dir;
  writeFile(dir / "ten", "0123456789");
  writeFile(dir / "empty", "");
  fs::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);  // no writer: a blocking open would hang
  fs::create_symlink(dir / "ten", dir / "link");

  using S = WholeFile::Status;
  struct Case {
    fs::path file;
    size_t limit;
    S status;
    std::string bytes;
    int error;
  } cases[] = {
      {dir / "ten", 10, S::read, "0123456789", 0},   // exactly the limit
      {dir / "ten", 9, S::tooLarge, "", 0},          // one byte over
      {dir / "link", 100, S::read, "0123456789", 0},  // a link is followed
      {dir / "empty", 0, S::read, "", 0},
      {dir / "folder", 100, S::notRegular, "", 0},
      {dir / "fifo", 100, S::notRegular, "", 0},
      {"/dev/zero", 100, S::notRegular, "", 0},
      {dir / "missing", 100, S::failed, "", ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string() + " limit " + std::to_string(c.limit));
    const WholeFile got = readWhole(c.file, c.limit);
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.bytes, c.bytes);
    // The error number is set only for the failed status; a file that is too large or not regular
    // is an answer of its own and leaves it 0.
    EXPECT_EQ(got.error, c.error);
  }
}

TEST(ReadWhole, StopsOneBytePastTheLimitWhenTheSizeLies) {
  // Files under /proc say they are empty and yet have content, as a file growing while being
  // read would: the limit must hold on what is read, not on what fstat said.
  const WholeFile small = readWhole("/proc/self/status", 16);
  EXPECT_EQ(small.status, WholeFile::Status::tooLarge);
  // The bytes already read are dropped, so a caller cannot mistake a cut text for the whole file.
  EXPECT_TRUE(small.bytes.empty());

  const WholeFile whole = readWhole("/proc/self/status", 1 << 20);
  ASSERT_TRUE(whole.ok());
  EXPECT_TRUE(whole.bytes.starts_with("Name:"));
  EXPECT_EQ(whole.bytes.back(), '\n');
}

TEST(SaveAtomically, ReplacesTheWholeFileAndLeavesNothingElse) {
  TestSupport::TempDir dir;
  const fs::path file = dir / "settings 中文.json";
  ASSERT_EQ(saveAtomically(file, "first", 0600), 0);
  EXPECT_EQ(readFile(file), "first");
  struct stat info {};
  ::stat(file.c_str(), &info);
  // 0600 has no group or other bits, so a common umask such as 022 does not alter the result.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  const std::string big(3 << 20, 'x');  // larger than one write to a pipe or socket
  ASSERT_EQ(saveAtomically(file, big), 0);
  EXPECT_EQ(readFile(file), big);
  // A temporary file left beside the target would show up here as a second name.
  EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"settings 中文.json"});
}

TEST(SaveAtomically, FailureKeepsTheOldFileAndGivesTheReason) {
  TestSupport::TempDir dir;
  fs::create_directory(dir / "taken");  // rename cannot put a file over a folder
  EXPECT_EQ(saveAtomically(dir / "taken", "x"), EISDIR);
  EXPECT_EQ(saveAtomically(dir / "no folder" / "file", "x"), ENOENT);
  // Neither failure leaves a partial file, and the missing parent folder is not created.
  EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"taken"});
}

TEST(SaveAtomically, FullDiskIsReportedAsSuchAndKeepsTheOldFile) {
  TestSupport::SmallFileSystem small("64k");
  if (!small.ok()) GTEST_SKIP() << "cannot mount a tmpfs";
  ASSERT_EQ(saveAtomically(small / "cut.json", "old"), 0);
  // 1 MiB cannot fit into 64k, so the write fails midway. Truncating the old file in place would
  // already have lost its content by then.
  EXPECT_EQ(saveAtomically(small / "cut.json", std::string(1 << 20, 'x')), ENOSPC);
  EXPECT_EQ(readFile(small / "cut.json"), "old");
  EXPECT_EQ(namesIn(small.path()), std::set<std::string>{"cut.json"});
}

TEST(CopyAll, CopiesBetweenFileSystemsAndKeepsTheReasonOfAFailure) {
  TestSupport::TempDir dir;
  TestSupport::SmallFileSystem small("64k");
  if (!small.ok()) GTEST_SKIP() << "cannot mount a tmpfs";
  std::string bytes(40000, 'a');
  // Every seventh byte takes the low eight bits of its index: 0 at 0, 7 at 7, 252 at 252, 3 at
  // 259. The zero and high bytes would expose a copy that treats the data as text.
  for (size_t i = 0; i < bytes.size(); i += 7) bytes[i] = char(i);
  writeFile(dir / "in", bytes);

  struct Case {
    fs::path to;
    // The order matters: the first 40000 bytes fit into the 65536 of the small file system, but a
    // second copy beside them would need 80000.
    int error;
  } cases[] = {{dir / "same", 0}, {small / "fits", 0}, {small / "does not fit", ENOSPC}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    const int in = ::open((dir / "in").c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(c.to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(in, 0);
    ASSERT_GE(out, 0);
    EXPECT_EQ(copyAll(in, out), c.error);
    ::close(in);
    ::close(out);
    // After a failed copy the target may hold part of the data, so its content is compared only on
    // success.
    if (c.error == 0) {
      EXPECT_EQ(readFile(c.to), bytes);
    }
  }
}

TEST(WriteAll, FullNonBlockingPipeFailsAtOnceOrWaitsUntilTheDeadline) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
  const std::string bytes(1 << 20, 'b');  // far more than a pipe holds

  // This call leaves the pipe full, which makes the next one start out having to wait.
  EXPECT_EQ(writeAll(ends[1], bytes), EAGAIN);  // nobody reads: no waiting without a deadline

  // Drained from another thread: everything arrives before the deadline.
  std::string drained;
  std::thread reader([&] {
    // Clearing the flags makes this end blocking. Otherwise a read from a briefly empty pipe would
    // return -1 and end the loop before all bytes had come.
    char chunk[65536];
    ::fcntl(ends[0], F_SETFL, 0);
    for (ssize_t n; (n = ::read(ends[0], chunk, sizeof chunk)) > 0;) drained.append(chunk, size_t(n));
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  EXPECT_EQ(writeAll(ends[1], bytes, deadline), 0);
  ::close(ends[1]);
  // The reader ends only when read returns 0, which needs the writing end closed first; joining
  // before that would wait forever. After the join, drained can be read without a lock.
  reader.join();
  ::close(ends[0]);
  EXPECT_GT(drained.size(), bytes.size());  // the part the first call got in, then all of it
  EXPECT_TRUE(drained.ends_with(bytes));
}

TEST(WriteAll, DeadlinePassesWhileNobodyReads) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
  // The reading end stays open during the call: with it closed, the write would raise SIGPIPE or
  // fail with EPIPE instead of finding a full pipe.
  EXPECT_EQ(writeAll(ends[1], std::string(1 << 20, 'b'), deadline), ETIMEDOUT);
  ::close(ends[0]);
  ::close(ends[1]);
}

}  // namespace
