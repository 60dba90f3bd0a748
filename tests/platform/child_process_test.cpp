#include "platform/linux/child_process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/recording.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace Platform::Linux;

// Every start finds its program, and the program a `timeout` in front runs, in the absolute folders
// of PATH: an empty element would otherwise mean whichever folder the program is started in.
TEST(ChildProcess, ProgramsComeFromTheAbsoluteFoldersOfPathOnly) {
  TestSupport::TempDir dir;
  const fs::path record = dir / "record", mark = dir / "ran from the folder", here = dir / "here";
  PlatformTest::recordInto(record);
  fs::create_directories(dir / "bin");
  fs::create_symlink(PlatformTest::recorderProgram(), dir / "bin" / "tool");
  for (const char* name : {"tool", "timeout"}) {
    TestSupport::writeFile(here / name, "#!/bin/sh\ntouch '" + mark.string() + "'\n");
    ::chmod((here / name).c_str(), 0755);
  }
  const std::string path = std::getenv("PATH"), folder = fs::current_path();
  setenv("PATH", (":" + (dir / "bin").string() + ":" + path).c_str(), 1);
  ASSERT_EQ(::chdir(here.c_str()), 0);

  EXPECT_EQ(startDetached({"tool", "a"}), std::nullopt);
  auto started = PlatformTest::waitForRecord(record);
  EXPECT_EQ(started ? started->arguments : std::vector<std::string>{}, std::vector<std::string>{"a"});
  EXPECT_EQ(startDetachedWithInput({"tool", "b"}, "", std::chrono::seconds(5)), std::nullopt);
  started = PlatformTest::waitForRecord(record);
  EXPECT_EQ(started ? started->arguments : std::vector<std::string>{}, std::vector<std::string>{"b"});
  EXPECT_EQ(runWithInput({"tool", "c"}, "", std::chrono::seconds(5)), RunOutcome::exited);
  started = PlatformTest::waitForRecord(record);
  EXPECT_EQ(started ? started->arguments : std::vector<std::string>{}, std::vector<std::string>{"c"});
  EXPECT_EQ(startDetached({"timeout", "10", "tool", "d"}), std::nullopt);
  started = PlatformTest::waitForRecord(record);
  EXPECT_EQ(started ? started->arguments : std::vector<std::string>{}, std::vector<std::string>{"d"});

  // A relative path names a program of the folder we are in: not started.
  EXPECT_EQ(startDetached({"./tool"}), "找不到 ./tool");
  EXPECT_EQ(runWithInput({"./tool"}, "", std::chrono::seconds(5)), RunOutcome::notStarted);

  ASSERT_EQ(::chdir(folder.c_str()), 0);
  setenv("PATH", path.c_str(), 1);
  EXPECT_FALSE(fs::exists(mark));
}

}  // namespace
