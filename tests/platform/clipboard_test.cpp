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

#include "platform/linux/printed_clipboard.h"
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

void useDisplay(const VirtualDisplay& display, const char* wayland) {
  setenv("DISPLAY", display.name().c_str(), 1);
  wayland ? setenv("WAYLAND_DISPLAY", wayland, 1) : unsetenv("WAYLAND_DISPLAY");
}

// On X11, and in a Wayland session without wl-copy, the X11 clipboard carries the text.
TEST(Clipboard, TextRoundTripsThroughTheX11Clipboard) {
  VirtualDisplay display;
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  TestSupport::TempDir dir;
  fs::create_directories(dir / "bin");
  fs::create_symlink("/usr/bin/xclip", dir / "bin" / "xclip");
  setenv("PATH", (dir / "bin").c_str(), 1);  // no wl-copy
  for (const char* wayland : {static_cast<const char*>(nullptr), "wayland-0"}) {
    SCOPED_TRACE(wayland ? wayland : "X11");
    useDisplay(display, wayland);
    Platform::Linux::Clipboard clipboard;
    clipboard.clearContents();
    EXPECT_EQ(clipboard.setString("earlier text"), std::nullopt);
    EXPECT_EQ(clipboardText(), "earlier text");
    EXPECT_EQ(clipboard.setString(kText), std::nullopt);
    EXPECT_EQ(clipboardText(), kText);  // the clipboard is taken before setString returns
  }
}

// A Base64 photo pasted while another program (a clipboard manager, a second paste) reads it
// too: xclip and xsel lost such texts now and then.
TEST(Clipboard, LargeTextsPasteIntoGtkAndQtApplicationsReadingAtOnce) {
  std::vector<std::string> readers;
#ifdef TDL_PASTE_GTK
  readers.push_back(TDL_PASTE_GTK);
#endif
#ifdef TDL_PASTE_QT
  readers.push_back(TDL_PASTE_QT);
#endif
  if (readers.empty()) GTEST_SKIP() << "built without GTK 3 and Qt development files";
  readers.push_back("xclip");
  VirtualDisplay display;
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  useDisplay(display, nullptr);

  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    std::string text(10'000'000, 'A');
    for (size_t i = 0; i < text.size(); ++i) text[i] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[(i * 7 + i / 4093 + round) % 64];
    ASSERT_EQ(Platform::Linux::Clipboard().setString(text), std::nullopt);
    std::vector<TestSupport::Ran> pasted(readers.size());
    std::vector<std::thread> pastes;
    for (size_t i = 0; i < readers.size(); ++i)
      pastes.emplace_back([&, i] {
        // A paste that has not come within 20 seconds has failed for its user; xclip's and xsel's
        // transfers stalled for minutes.
        std::vector<std::string> command{"timeout", "20", readers[i]};
        if (readers[i] == "xclip") command.insert(command.end(), {"-o", "-selection", "clipboard"});
        pasted[i] = TestSupport::runProgram(command, TestSupport::captured);
      });
    for (auto& paste : pastes) paste.join();
    for (size_t i = 0; i < readers.size(); ++i) {
      SCOPED_TRACE(readers[i]);
      EXPECT_EQ(pasted[i].status, 0) << pasted[i].err;
      EXPECT_EQ(pasted[i].out.size(), text.size());
      EXPECT_TRUE(pasted[i].out == text);
    }
  }
}

// A stand-in wl-copy (the recorder under its name) shows what it is given.
TEST(Clipboard, WaylandTextGoesToWlCopyOnStandardInput) {
  TestSupport::TempDir dir;
  fs::create_directories(dir / "bin");
  fs::create_symlink(PlatformTest::recorderProgram(), dir / "bin" / "wl-copy");
  setenv("PATH", (dir / "bin").c_str(), 1);
  setenv("WAYLAND_DISPLAY", "wayland-0", 1);
  setenv("DISPLAY", ":0", 1);
  setenv("TDL_RECORDER_STDIN", "1", 1);
  PlatformTest::recordInto(dir / "record");

  EXPECT_EQ(Platform::Linux::Clipboard().setString(kText), std::nullopt);

  const auto record = PlatformTest::waitForRecord(dir / "record", 0ms);  // the tool has already ended
  ASSERT_TRUE(record);
  EXPECT_EQ(record->program, "wl-copy");
  EXPECT_TRUE(record->arguments.empty());
  EXPECT_EQ(record->input, kText);
}

TEST(Clipboard, AnUnreachableClipboardSaysWhy) {
  TestSupport::TempDir dir;
  fs::create_directories(dir / "none");
  fs::create_directories(dir / "stuck");
  // A tool that never takes its input in: the hand-off gives up after its five seconds.
  TestSupport::writeFile(dir / "stuck" / "wl-copy", "#!/bin/sh\nexec /bin/sleep 60\n");
  fs::permissions(dir / "stuck" / "wl-copy", fs::perms::owner_all);
  struct Case {
    const char* wayland;
    const char* display;
    fs::path path;
    std::string why;
  };
  // A display nobody serves makes the server give up before it reads the text: the large text
  // then meets a closed pipe, which must not end this process.
  const Case cases[] = {
      {nullptr, nullptr, dir / "none", "没有图形会话"},
      {nullptr, ":31999", dir / "none", "tandrel-x11-clipboard 没有收下文字"},
      {"wayland-0", nullptr, dir / "none", "找不到 wl-copy"},
      {"wayland-0", nullptr, dir / "stuck", "wl-copy 5 秒内没有收下文字"},
  };
  for (const auto& [wayland, display, programs, why] : cases) {
    SCOPED_TRACE(why);
    wayland ? setenv("WAYLAND_DISPLAY", wayland, 1) : unsetenv("WAYLAND_DISPLAY");
    display ? setenv("DISPLAY", display, 1) : unsetenv("DISPLAY");
    setenv("PATH", programs.c_str(), 1);
    EXPECT_EQ(Platform::Linux::Clipboard().setString(std::string(1 << 20, 'x')), why);
  }
}

TEST(PrintedClipboard, WritesTheTextAndANewline) {
  std::ostringstream out;
  Platform::Linux::PrintedClipboard printer(out);
  printer.clearContents();
  EXPECT_EQ(printer.setString(kText), std::nullopt);
  EXPECT_EQ(printer.setString("/tmp/a b"), std::nullopt);
  EXPECT_EQ(out.str(), kText + "\n/tmp/a b\n");
  out.setstate(std::ios::badbit);  // standard output closed or full
  EXPECT_EQ(printer.setString("lost"), "标准输出写不进去");
}

}  // namespace
