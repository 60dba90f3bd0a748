// A real `tandrel run` converting real pictures, stopped by the user: from the terminal (SIGINT,
// SIGTERM) and from the notification's stop, on a private session bus. It ends after the current
// picture, keeps what it made, leaves no hidden temporary, logs that it stopped and exits as a
// stop, never as a success: 128 + the signal, or 1.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "images/picture_fixtures.h"
#include "platform/stand_in_service.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs the real command on pictures in `work` while its own data goes to `storage`. A test makes
// the pictures, starts the run, waits for a first AVIF, asks for the stop, then passes the wait
// status from `finish` to `expectStoppedCleanly`.
class StopRunTest : public ::testing::Test {
 protected:
  // Pictures of noise, which AVIF takes a while to encode.
  std::vector<std::string> pictures(int count) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
      const vips::VImage noise = vips::VImage::gaussnoise(900, 900, vips::VImage::option()->set("sigma", 60))
                                     .cast(VIPS_FORMAT_UCHAR);
      const fs::path path = work / ("p" + std::to_string(i) + ".png");
      // The same noise serves as all three bands, giving a grey picture in RGB layout.
      PictureFixtures::save(noise.bandjoin({noise, noise}), path);
      paths.push_back(path.string());
    }
    return paths;
  }

  pid_t start(const std::vector<std::string>& paths, bool graphical) {
    // The `--` ends the options, so the paths after it are taken as files.
    std::vector<std::string> arguments = {TDL_COMMAND, "run", "imageAction:14004", "--"};
    arguments.insert(arguments.end(), paths.begin(), paths.end());
    // The environment is built from nothing instead of inherited, so without `graphical` the run
    // sees neither a display nor a session bus.
    std::vector<std::string> environment = {"TDL_HOME=" + (storage / "root").string(), "PATH=/usr/bin:/bin",
                                            "LANG=C.UTF-8"};
    if (graphical) {
      environment.push_back("DISPLAY=:tandrel-test");  // only asked whether a session is there
      environment.push_back(std::string("DBUS_SESSION_BUS_ADDRESS=") + getenv("DBUS_SESSION_BUS_ADDRESS"));
    }
    // These arrays point into the strings above, so both vectors must stay unchanged until the
    // spawn returns. Each array ends with a null pointer, as the call requires.
    std::vector<char*> argv, envp;
    for (auto& a : arguments) argv.push_back(a.data());
    for (auto& e : environment) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()), 0);
    return pid;
  }

  size_t made() {
    size_t n = 0;
    for (const auto& entry : fs::directory_iterator(work.path())) n += entry.path().extension() == ".avif";
    return n;
  }

  // Waits at most a minute for the run to end; its wait status.
  int finish(pid_t pid) {
    // 1200 rounds of 50 ms make the minute. WNOHANG returns 0 while the process still runs, so the
    // loop goes on.
    for (int i = 0; i < 1200; ++i) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) return status;
      std::this_thread::sleep_for(50ms);
    }
    // The second wait collects the killed process. Its status says it ended by a signal, so the
    // caller's check for a normal exit fails too.
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ADD_FAILURE() << "the run did not end after its stop";
    return status;
  }

  void expectStoppedCleanly(int status, int exitStatus, size_t total) {
    // The program has to catch the signal and exit by itself; a process that SIGTERM simply killed
    // has no exit status to compare.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
    EXPECT_EQ(WEXITSTATUS(status), exitStatus);
    EXPECT_GE(made(), 1u);
    // With 8 pictures, 1 to 7 may be done. All 8 would mean the stop came to nothing.
    EXPECT_LT(made(), total);
    for (const auto& entry : fs::directory_iterator(work.path())) {
      EXPECT_FALSE(entry.path().filename().string().starts_with(".tandrel-")) << entry.path();
      if (entry.path().extension() == ".avif") {
        EXPECT_GT(PictureFixtures::open(entry.path()).width(), 0);  // whole pictures only
      }
    }
    std::ifstream log(storage / "root" / "tdl.log");
    std::stringstream text;
    text << log.rdbuf();
    // The count in the log must agree with the files actually found in the folder.
    EXPECT_NE(text.str().find("image action 4: stopped after " + std::to_string(made()) + " of " +
                              std::to_string(total) + " picture(s)"),
              std::string::npos)
        << text.str();
  }

  // Two folders keep the program's own files away from the pictures that are counted.
  TestSupport::TempDir work, storage;
};

TEST_F(StopRunTest, ASignalEndsTheRunAfterTheCurrentPicture) {
  const auto paths = pictures(8);
  for (const int signal : {SIGTERM, SIGINT}) {
    // Outputs of the previous round must go first, or `made()` would be above zero before the new
    // run had finished anything.
    for (const auto& entry : fs::directory_iterator(work.path()))
      if (entry.path().extension() == ".avif") fs::remove(entry.path());
    const pid_t run = start(paths, false);
    // Signalling before the first output could end the run with nothing made, which the checks
    // reject.
    for (int i = 0; i < 1200 && made() == 0; ++i) std::this_thread::sleep_for(50ms);
    ASSERT_GE(made(), 1u);
    kill(run, signal);
    // SIGTERM is 15 and SIGINT is 2, so the expected statuses are 143 and 130.
    expectStoppedCleanly(finish(run), 128 + signal, paths.size());
  }
}

TEST_F(StopRunTest, TheNotificationsStopEndsTheRunAndTheNotificationGoes) {
  TestSupport::StandInService server(
      "org.freedesktop.Notifications", "/org/freedesktop/Notifications", TestSupport::notificationsInterface,
      [](const std::string& method) -> GVariant* {
        const char* capabilities[] = {"actions", nullptr};
        if (method == "GetCapabilities") return g_variant_new("(^as)", capabilities);
        // The id 5 returned here must be the one sent with ActionInvoked below, since that is how
        // the run knows its own notification.
        return method == "Notify" ? g_variant_new("(u)", 5u) : nullptr;
      });
  ASSERT_TRUE(server.ready());
  const auto paths = pictures(8);
  const pid_t run = start(paths, true);
  ASSERT_TRUE(server.waitFor("Notify", 1, 60s)) << "shown once the run has taken a second";
  for (int i = 0; i < 1200 && made() == 0; ++i) std::this_thread::sleep_for(50ms);
  server.emit("/org/freedesktop/Notifications", "org.freedesktop.Notifications", "ActionInvoked",
              g_variant_new("(us)", 5u, "stop"));
  // No signal was involved, so the status is plain 1.
  expectStoppedCleanly(finish(run), 1, paths.size());
  EXPECT_TRUE(server.waitFor("CloseNotification", 1, 1s));
}

}  // namespace
