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
#include "platform/virtual_display.h"
#include "platform/wayland_sockets.h"
#include "support/commands.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using PlatformTest::VirtualDisplay;

const std::string kText = "第一行 'a b' \"c\" $HOME\n-第二行\t末尾\n";

std::string clipboardText() {
  return TestSupport::runProgram({"xclip", "-o", "-selection", "clipboard"}, TestSupport::captured).out;
}

void useDisplay(const VirtualDisplay& display, const char* wayland) {
  setenv("DISPLAY", display.name().c_str(), 1);
  wayland ? setenv("WAYLAND_DISPLAY", wayland, 1) : unsetenv("WAYLAND_DISPLAY");
}

// On X11, and where the Wayland display named cannot be reached (a stale WAYLAND_DISPLAY over ssh
// or in tmux, a compositor that died or hangs), the X11 clipboard carries the text, wl-copy or not.
TEST(Clipboard, TextRoundTripsThroughTheX11Clipboard) {
  VirtualDisplay display;
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  TestSupport::TempDir dir;
  fs::create_directories(dir / "bin");
  fs::create_symlink("/usr/bin/xclip", dir / "bin" / "xclip");
  fs::create_symlink("/usr/bin/wl-copy", dir / "bin" / "wl-copy");
  setenv("PATH", (dir / "bin").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
  { PlatformTest::SilentSocket died(dir / "died"); }
  PlatformTest::SilentSocket hangs(dir / "hangs");
  ASSERT_TRUE(hangs.ok());
  for (const char* wayland : {static_cast<const char*>(nullptr), "missing", "died", "hangs"}) {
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

// Copies made at the same moment (a script, several clicks) race for the clipboard: the one that
// loses to a newer copy has not failed, and one of the texts is what is left.
TEST(Clipboard, CopiesAtOnceAllSucceedAndOneOfThemStays) {
  VirtualDisplay display;
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  useDisplay(display, nullptr);
  for (int round = 0; round < 3; ++round) {
    std::vector<std::optional<std::string>> outcomes(10);
    std::vector<std::thread> copies;
    for (size_t i = 0; i < outcomes.size(); ++i)
      copies.emplace_back([&, i] { outcomes[i] = Platform::Linux::Clipboard().setString("copy " + std::to_string(i)); });
    for (auto& copy : copies) copy.join();
    for (const auto& outcome : outcomes) EXPECT_EQ(outcome, std::nullopt);
    EXPECT_EQ(clipboardText().rfind("copy ", 0), 0u);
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
    // Longer than one request (16 MiB), so the text goes in parts.
    std::string text(20'000'000, 'A');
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

// Each place a copy can stop names what stopped it. A display nobody serves makes the X11 helper
// give up before it reads the text: the large text then meets a closed pipe, which must not end
// this process.
TEST(Clipboard, AnUnreachableClipboardSaysWhy) {
  TestSupport::TempDir dir;
  setenv("PATH", dir.path().c_str(), 1);
  setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
  { PlatformTest::SilentSocket died(dir / "died"); }
  PlatformTest::SilentSocket hangs(dir / "hangs");
  ASSERT_TRUE(hangs.ok());
  struct Case {
    const char* wayland;
    const char* display;
    std::string why;
  };
  const Case cases[] = {
      {nullptr, nullptr, "没有图形会话"},
      {nullptr, ":31999", "无法连接 X11 显示“:31999”"},
      {"missing", nullptr, "无法连接 Wayland 显示“missing”：No such file or directory"},
      {"died", nullptr, "无法连接 Wayland 显示“died”：Connection refused"},
      {"hangs", nullptr, "无法连接 Wayland 显示“hangs”：合成器没有应答"},
      {"hangs", ":31999", "无法连接 X11 显示“:31999”"},
  };
  for (const auto& [wayland, display, why] : cases) {
    SCOPED_TRACE(why);
    wayland ? setenv("WAYLAND_DISPLAY", wayland, 1) : unsetenv("WAYLAND_DISPLAY");
    display ? setenv("DISPLAY", display, 1) : unsetenv("DISPLAY");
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
