#include "platform/linux/clipboard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <thread>

#include "platform/linux/print_pasteboard.h"
#include "platform/recording.h"
#include "support/commands.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kText = "第一行 'a b' \"c\" $HOME\n-第二行\t末尾\n";

// A private X server for one test: Xvfb picks a free display number and tells it through a pipe.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "64x64x24", nullptr};
    const int failed = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ready[1]);
    if (failed != 0) {
      pid_ = 0;
      close(ready[0]);
      return;
    }
    std::string number;
    pollfd readable{ready[0], POLLIN, 0};
    char c;
    while (poll(&readable, 1, 5000) == 1 && read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    close(ready[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~VirtualDisplay() {
    if (pid_ == 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 500 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i) std::this_thread::sleep_for(10ms);
  }
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = 0;
  std::string name_;
};

std::string clipboardText() {
  return TestSupport::runProgram({"xclip", "-o", "-selection", "clipboard"}, TestSupport::captured).out;
}

TEST(Clipboard, TextRoundTripsThroughTheX11Clipboard) {
  VirtualDisplay display;
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  setenv("DISPLAY", display.name().c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");

  Platform::Linux::Clipboard clipboard;
  clipboard.clearContents();
  EXPECT_EQ(clipboard.setString("earlier text"), std::nullopt);
  clipboard.clearContents();
  EXPECT_EQ(clipboard.setString(kText), std::nullopt);
  // xclip returns once its serving copy has the text; that copy takes the selection from the
  // earlier one a moment later.
  std::string seen;
  TestSupport::waitFor([&] { return (seen = clipboardText()) == kText; }, std::chrono::seconds(10));
  EXPECT_EQ(seen, kText);
}

// Stand-in clipboard tools (the recorder under their names) show which one is chosen and what it gets.
TEST(Clipboard, ChoosesTheSessionsToolAndFeedsTheTextOnStandardInput) {
  struct Case {
    const char* wayland;
    const char* display;
    std::vector<std::string> tools;
    std::vector<std::string> expected;  // program name, then its arguments
  };
  const Case cases[] = {
      {"wayland-0", ":0", {"wl-copy", "xclip", "xsel"}, {"wl-copy"}},
      {"wayland-0", ":0", {"xclip", "xsel"}, {"xclip", "-selection", "clipboard"}},
      {nullptr, ":0", {"wl-copy", "xclip", "xsel"}, {"xclip", "-selection", "clipboard"}},
      {nullptr, ":0", {"wl-copy", "xsel"}, {"xsel", "--clipboard", "--input"}},
  };
  for (const auto& [wayland, display, tools, expected] : cases) {
    SCOPED_TRACE(expected.front());
    TestSupport::TempDir dir;
    for (const auto& tool : tools) {
      fs::create_directories(dir / "bin");
      fs::create_symlink(PlatformTest::recorderProgram(), dir / "bin" / tool);
    }
    setenv("PATH", (dir / "bin").c_str(), 1);
    wayland ? setenv("WAYLAND_DISPLAY", wayland, 1) : unsetenv("WAYLAND_DISPLAY");
    setenv("DISPLAY", display, 1);
    setenv("TDL_RECORDER_STDIN", "1", 1);
    PlatformTest::recordInto(dir / "record");

    Platform::Linux::Clipboard clipboard;
    clipboard.clearContents();
    clipboard.setString(kText);

    const auto record = PlatformTest::waitForRecord(dir / "record", 0ms);  // the tool has already ended
    ASSERT_TRUE(record);
    std::vector<std::string> started{record->program};
    started.insert(started.end(), record->arguments.begin(), record->arguments.end());
    EXPECT_EQ(started, expected);
    EXPECT_EQ(record->input, kText);
  }
}

TEST(Clipboard, AnUnreachableClipboardSaysWhy) {
  TestSupport::TempDir dir;
  fs::create_directories(dir / "none");
  fs::create_directories(dir / "stuck");
  // A tool that never takes its input in: the hand-off gives up after its five seconds.
  TestSupport::writeFile(dir / "stuck" / "xclip", "#!/bin/sh\nexec /bin/sleep 60\n");
  fs::permissions(dir / "stuck" / "xclip", fs::perms::owner_all);
  const std::string path = "/usr/bin:/bin";  // where xclip is
  struct Case {
    const char* wayland;
    const char* display;
    std::string path;
    std::string why;
  };
  // A display nobody serves makes xclip give up before it reads the text: the large text then meets a
  // closed pipe, which must not end this process.
  const Case cases[] = {
      {nullptr, nullptr, path, "没有图形会话"},
      {nullptr, ":31999", path, "xclip 没有收下文字"},
      {nullptr, ":0", (dir / "none").string(), "找不到 xclip 或 xsel"},
      {"wayland-0", nullptr, (dir / "none").string(), "找不到 wl-copy"},
      {nullptr, ":0", (dir / "stuck").string(), "xclip 5 秒内没有收下文字"},
  };
  for (const auto& [wayland, display, programs, why] : cases) {
    SCOPED_TRACE(why);
    wayland ? setenv("WAYLAND_DISPLAY", wayland, 1) : unsetenv("WAYLAND_DISPLAY");
    display ? setenv("DISPLAY", display, 1) : unsetenv("DISPLAY");
    setenv("PATH", programs.c_str(), 1);
    EXPECT_EQ(Platform::Linux::Clipboard().setString(std::string(1 << 20, 'x')), why);
  }
}

TEST(PrintPasteboard, WritesTheTextAndANewline) {
  std::ostringstream out;
  Platform::Linux::PrintPasteboard printer(out);
  printer.clearContents();
  EXPECT_EQ(printer.setString(kText), std::nullopt);
  EXPECT_EQ(printer.setString("/tmp/a b"), std::nullopt);
  EXPECT_EQ(out.str(), kText + "\n/tmp/a b\n");
  out.setstate(std::ios::badbit);  // standard output closed or full
  EXPECT_EQ(printer.setString("lost"), "标准输出写不进去");
}

}  // namespace
