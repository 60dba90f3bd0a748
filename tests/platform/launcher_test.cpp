#include "platform/linux/launcher.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/linux/work_queues.h"
#include "platform/recording.h"
#include "support/silent_socket.h"
#include "support/temp_dir.h"

namespace {

using PlatformTest::Record;
using PlatformTest::waitForRecord;
using PlatformTest::writeDesktopFile;
namespace fs = std::filesystem;

// A temporary folder with a stand-in application in both forms: a .desktop file whose program is
// the recorder, and the recorder itself as an executable.
class LauncherTest : public testing::Test {
 protected:
  void SetUp() override {
    PlatformTest::recordInto(record_);
    writeDesktopFile(desktopFile_, "Name=Recorder\nName[zh_CN]=记录器\nIcon=accessories-text-editor\nExec=\"" +
                                       PlatformTest::recorderProgram().string() + "\" %F\n");
  }

  // Starts the application the way the handlers do and waits for the completion.
  std::optional<std::string> open(const std::vector<fs::path>& items, const std::string& application) {
    std::optional<std::string> result = "completion never ran";
    launcher_.open(items, application, [&](const std::optional<std::string>& error) { result = error; });
    queues_.runUntilIdle();
    return result;
  }
  std::optional<Record> opened(const std::vector<fs::path>& items, const std::string& application) {
    const auto error = open(items, application);
    EXPECT_EQ(error, std::nullopt) << *error;
    return waitForRecord(record_);
  }
  fs::path item(const std::string& name) {
    TestSupport::writeFile(dir_ / name, "x");
    return dir_ / name;
  }
  fs::path folder(const std::string& name) {
    fs::create_directories(dir_ / name);
    return fs::canonical(dir_ / name);
  }
  // The recorder under another name, such as that of a known terminal.
  std::string executableNamed(const std::string& name) {
    fs::create_directories(dir_ / "bin");
    fs::create_symlink(PlatformTest::recorderProgram(), dir_ / "bin" / name);
    return (dir_ / "bin" / name).string();
  }

  TestSupport::TempDir dir_;
  fs::path record_ = dir_ / "record";
  fs::path desktopFile_ = dir_ / "apps" / "recorder.desktop";
  Platform::Linux::WorkQueues queues_;
  Platform::Linux::Launcher launcher_{queues_};
};

TEST_F(LauncherTest, OddFileNamesArriveUnchangedOneArgumentEach) {
  const std::vector<fs::path> items = {item("with space.txt"), item("it's \"quoted\" $HOME `x`.txt"),
                                       item("line\nbreak.txt"), item("中文 文件.txt"), item("-leading-dash.txt")};
  std::vector<std::string> expected;
  for (const auto& path : items) expected.push_back(path.string());

  for (const std::string& application : {desktopFile_.string(), executableNamed("editor")}) {
    SCOPED_TRACE(application);
    const auto record = opened(items, application);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->arguments, expected);
  }
}

TEST_F(LauncherTest, ATerminalGivenOneFolderStartsThereWithoutArguments) {
  const fs::path here = folder("终端 here 'x'");
  writeDesktopFile(dir_ / "apps" / "terminal.desktop",
                   "Name=Terminal\nCategories=System;TerminalEmulator;\nExec=" +
                       PlatformTest::recorderProgram().string() + " %F\n");

  for (const std::string& terminal : {(dir_ / "apps" / "terminal.desktop").string(), executableNamed("xterm")}) {
    SCOPED_TRACE(terminal);
    const auto record = opened({here}, terminal);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->arguments, std::vector<std::string>{});
    EXPECT_EQ(record->workingDirectory, here);
  }
}

TEST_F(LauncherTest, OnlyATerminalWithExactlyOneFolderGetsTheFolderAsWorkingDirectory) {
  const fs::path a = folder("a"), b = folder("b"), file = item("note.txt");
  const std::string xterm = executableNamed("xterm");
  struct Case {
    std::vector<fs::path> items;
    std::string application;
  };
  for (const auto& [items, application] : {Case{{a}, desktopFile_.string()}, Case{{a}, executableNamed("editor")},
                                            Case{{file}, xterm}, Case{{a, b}, xterm}}) {
    SCOPED_TRACE(application + " with " + std::to_string(items.size()) + " item(s)");
    const auto record = opened(items, application);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->arguments.size(), items.size());
    EXPECT_NE(record->workingDirectory, items.front());
  }
}

TEST_F(LauncherTest, LaunchStartsWithoutDocuments) {
  for (const std::string& application : {desktopFile_.string(), executableNamed("editor")}) {
    SCOPED_TRACE(application);
    std::optional<std::string> result = "completion never ran";
    launcher_.launch(application, [&](const std::optional<std::string>& error) { result = error; });
    queues_.runUntilIdle();
    EXPECT_EQ(result, std::nullopt);
    const auto record = waitForRecord(record_);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->arguments, std::vector<std::string>{});
  }
}

TEST_F(LauncherTest, StartedProgramsAreNotOurChildrenAndHaveTheirOwnSession) {
  for (const std::string& application : {desktopFile_.string(), executableNamed("editor")}) {
    SCOPED_TRACE(application);
    const auto record = opened({item("a.txt")}, application);
    ASSERT_TRUE(record);
    EXPECT_NE(record->parent, getpid());
    EXPECT_EQ(record->session, record->pid);
  }
}

TEST_F(LauncherTest, StartedExecutablesDoNotHoldTheStartersInput) {
  // Our standard input becomes a pipe that never ends; a program that inherited it would wait on
  // it forever and write no record.
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const int savedInput = dup(STDIN_FILENO);
  dup2(pipeEnds[0], STDIN_FILENO);
  setenv("TDL_RECORDER_STDIN", "1", 1);
  const auto record = opened({item("a.txt")}, executableNamed("editor"));
  unsetenv("TDL_RECORDER_STDIN");
  dup2(savedInput, STDIN_FILENO);
  for (int fd : {savedInput, pipeEnds[0], pipeEnds[1]}) close(fd);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->input, "");
}

TEST_F(LauncherTest, AFailedStartComesBackLaterOnAnotherThreadAsReadableText) {
  // Its program is gone (TryExec), so it does not load; the other one loads but names no program.
  writeDesktopFile(dir_ / "removed.desktop", "Name=Removed\nTryExec=/nowhere/program\nExec=/nowhere/program\n");
  writeDesktopFile(dir_ / "no-exec.desktop", "Name=No program\n");
  TestSupport::writeFile(dir_ / "link.desktop", "[Desktop Entry]\nType=Link\nName=L\nURL=file:///\n");
  writeDesktopFile(dir_ / "unclosed.desktop", "Name=U\nExec=\"/usr/bin/env %F\n");
  TestSupport::writeFile(dir_ / "not-a-program", "just text");
  fs::create_directories(dir_ / "a-folder");
  struct Case {
    std::string application;
    std::string message;  // empty: any text from GLib
  };
  const Case cases[] = {
      {"/nowhere/Ghostty.desktop", "没有这个应用：/nowhere/Ghostty.desktop"},
      {"/nowhere/ghostty", "没有这个应用：/nowhere/ghostty"},
      {(dir_ / "removed.desktop").string(),
       "无法启动这个应用：" + (dir_ / "removed.desktop").string() + "：找不到 /nowhere/program"},
      {(dir_ / "no-exec.desktop").string(), ""},
      {(dir_ / "unclosed.desktop").string(),
       "无法启动这个应用：" + (dir_ / "unclosed.desktop").string() + "：读不懂 Exec 的值：\"/usr/bin/env %F"},
      {(dir_ / "link.desktop").string(),
       "无法启动这个应用：" + (dir_ / "link.desktop").string() + "：不是应用程序的 .desktop 文件"},
      {(dir_ / "not-a-program").string(),
       "无法启动这个应用：" + (dir_ / "not-a-program").string() + "：" + (dir_ / "not-a-program").string() + " 不能执行"},
      {(dir_ / "a-folder").string(),
       "无法启动这个应用：" + (dir_ / "a-folder").string() + "：" + (dir_ / "a-folder").string() + " 不能执行"},
      {"bin/xterm", "没有这个应用：bin/xterm"},  // relative: to whichever folder we happen to be in
      {"tandrel-no-such-program", "没有这个应用：tandrel-no-such-program"},
  };
  for (const auto& [application, message] : cases) {
    SCOPED_TRACE(application);
    std::mutex mutex;
    std::optional<std::string> error;
    std::thread::id completionThread;
    launcher_.open({item("a.txt")}, application, [&](const std::optional<std::string>& result) {
      std::lock_guard lock(mutex);
      error = result;
      completionThread = std::this_thread::get_id();
    });
    queues_.runUntilIdle();  // the completion counts as work still to do

    std::lock_guard lock(mutex);
    ASSERT_TRUE(error);
    if (message.empty())
      EXPECT_FALSE(error->empty());
    else
      EXPECT_EQ(*error, message);
    EXPECT_NE(completionThread, std::this_thread::get_id());
    EXPECT_FALSE(fs::exists(record_));
  }
}

// With an empty element in PATH the terminal's own name would be looked up in the folder it was
// started in, where anything may lie: it is found before the start, in PATH's absolute folders.
TEST_F(LauncherTest, ATerminalNeverRunsAProgramOfTheFolderItOpensIn) {
  const fs::path here = folder("clicked");
  const fs::path mark = dir_ / "ran from the folder";
  TestSupport::writeFile(here / "xterm", "#!/bin/sh\ntouch '" + mark.string() + "'\n");
  ::chmod((here / "xterm").c_str(), 0755);
  executableNamed("xterm");
  writeDesktopFile(dir_ / "apps" / "bare.desktop", "Name=Bare\nCategories=TerminalEmulator;\nExec=xterm\n");
  const std::string path = std::getenv("PATH");
  setenv("PATH", (":" + (dir_ / "bin").string() + ":" + path).c_str(), 1);
  for (const std::string& terminal : {std::string("xterm"), (dir_ / "apps" / "bare.desktop").string()}) {
    SCOPED_TRACE(terminal);
    const auto record = opened({here}, terminal);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->workingDirectory, here);
    EXPECT_FALSE(fs::exists(mark));
  }
  setenv("PATH", path.c_str(), 1);
}

// A selection whose paths do not fit the system's limit for one program's arguments (E2BIG) is
// not handed over at all, and the message says why.
TEST_F(LauncherTest, ASelectionTooLongForOneStartIsRefusedWithAMessage) {
  std::vector<fs::path> items;
  const std::string name(200, 'n');
  for (long bytes = 0; bytes < 2 * sysconf(_SC_ARG_MAX) + (1 << 20); bytes += name.size() + 16)
    items.push_back(dir_ / (name + std::to_string(items.size())));
  for (const std::string& application : {desktopFile_.string(), executableNamed("editor")}) {
    SCOPED_TRACE(application);
    EXPECT_EQ(open(items, application),
              "无法启动这个应用：" + application + "：选中的项目太多，超出了系统一次能交给一个程序的长度");
    EXPECT_FALSE(fs::exists(record_));
  }
}

TEST_F(LauncherTest, DisplayNameAndIcon) {
  setenv("LANGUAGE", "zh_CN", 1);
  struct Case {
    std::string application, name, icon;
  };
  const Case cases[] = {
      {desktopFile_.string(), "记录器", "accessories-text-editor"},
      {"/nowhere/org.example.Editor.desktop", "org.example.Editor", ""},
      {"/opt/Sublime Text.app", "Sublime Text", ""},
      {"/usr/bin/kate", "kate", ""},
  };
  for (const auto& [application, name, icon] : cases) {
    EXPECT_EQ(launcher_.displayName(application), name) << application;
    EXPECT_EQ(launcher_.icon(application), icon) << application;
  }
}

}  // namespace

namespace {

TEST_F(LauncherTest, RevealWithoutASessionBusDoesNothing) {
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
  const fs::path shown = item("a.txt");
  const auto entries = [&] {
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path())) found.push_back(entry.path());
    return found;
  };
  const auto before = entries();
  launcher_.reveal({shown});
  // No bus was started for it: nothing appeared in the runtime folder, none is advertised.
  EXPECT_EQ(entries(), before);
  EXPECT_EQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
}

}  // namespace

namespace {

// Opens the FIFO's writing end, after a grace time, whenever someone waits on its reading end:
// a reader that would block for good then ends, and the test fails instead of hanging.
class FifoWriter {
 public:
  explicit FifoWriter(fs::path fifo) : fifo_(std::move(fifo)), thread_([this] { run(); }) {}
  ~FifoWriter() {
    stop_ = true;
    thread_.join();
  }
  bool someoneWaited() const { return opened_; }

 private:
  void run() {
    std::this_thread::sleep_for(std::chrono::seconds(3));
    while (!stop_) {
      // Without a reader this fails with ENXIO; with one it succeeds and the close ends its read.
      const int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        opened_ = true;
        ::close(fd);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  fs::path fifo_;
  std::atomic<bool> stop_{false}, opened_{false};
  std::thread thread_;
};

// Application entries are read through the bounded reader: a FIFO in place of one, or a file far
// larger than any real entry, is never read, so it can neither hang nor slow the menu that asks
// for an editor's name and icon, nor a start.
TEST_F(LauncherTest, EntriesThatAreNotSmallRegularFilesAreNotRead) {
  const fs::path fifo = dir_ / "apps" / "fifo.desktop", huge = dir_ / "apps" / "huge.desktop";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  writeDesktopFile(huge, "Name=Huge\nIcon=huge-icon\nExec=" + PlatformTest::recorderProgram().string() + "\n#" +
                             std::string(100 * 1024, 'x') + "\n");
  FifoWriter writer(fifo);
  struct Case {
    fs::path entry;
    std::string name, reason;
  };
  for (const auto& [entry, name, reason] : {Case{fifo, "fifo", "不是普通文件"}, Case{huge, "huge", "文件太大"}}) {
    SCOPED_TRACE(entry);
    EXPECT_EQ(launcher_.displayName(entry), name);
    EXPECT_EQ(launcher_.icon(entry), "");
    EXPECT_EQ(open({item("a.txt")}, entry), "无法启动这个应用：" + entry.string() + "：" + reason);
  }
  EXPECT_FALSE(writer.someoneWaited()) << "the FIFO was opened for reading";
  EXPECT_FALSE(fs::exists(record_));
}

// A session bus that takes the connection and never answers. Starting an application entry (GIO
// connects to the bus for every start) and revealing files each give up after the bus limit and
// say why, where before they waited for good.
TEST_F(LauncherTest, ASilentSessionBusCostsALimitedWaitAndSaysSo) {
  TestSupport::useFreshRoot();
  TestSupport::SilentSocket bus(dir_ / "bus");
  setenv("DBUS_SESSION_BUS_ADDRESS", bus.busAddress().c_str(), 1);
  const std::string silent = "会话总线在 3 秒内没有应答";

  EXPECT_EQ(open({item("a.txt")}, desktopFile_.string()),
            "无法启动这个应用：" + desktopFile_.string() + "：" + silent);
  EXPECT_TRUE(opened({item("b.txt")}, executableNamed("editor"))) << "an executable needs no bus";
  EXPECT_EQ(launcher_.reveal({item("c.txt")}), silent);
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// A session bus that is gone (an address left behind in tmux, su or ssh) refuses at once: only an
// entry the bus starts needs it, and without it GLib starts that one from its Exec too.
TEST_F(LauncherTest, ABusThatIsGoneHoldsUpNoStart) {
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir_ / "gone-bus").string()).c_str(), 1);
  writeDesktopFile(dir_ / "apps" / "org.tandrel.Activated.desktop",
                   "Name=Activated\nDBusActivatable=true\nExec=\"" + PlatformTest::recorderProgram().string() + "\" %F\n");
  for (const fs::path& entry : {desktopFile_, dir_ / "apps" / "org.tandrel.Activated.desktop"}) {
    SCOPED_TRACE(entry);
    const auto record = opened({item("a.txt")}, entry);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->arguments, std::vector<std::string>{(dir_ / "a.txt").string()});
  }
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace
