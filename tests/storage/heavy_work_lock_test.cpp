#include "storage/heavy_work_lock.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <functional>

#include "fakes/fake_desktop.h"
#include "storage/paths.h"
#include "support/logged.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Heavy batches take turns even where heavy.lock cannot be used: they lock the storage folder
// instead, and the log says so where it can be written.
TEST(HeavyWorkLock, AnUnusableLockFileStillMakesBatchesTakeTurnsAndIsLogged) {
  TestSupport::SmallFileSystem readOnly("64k");
  const struct {
    std::string what, reason;
    std::function<bool()> make;
  } cases[] = {
      {"a link", "Too many levels of symbolic links",
       [] { return ::symlink("elsewhere", Paths::heavyLock().c_str()) == 0; }},
      {"a folder", "Is a directory", [] { return fs::create_directory(Paths::heavyLock()); }},
      {"read-only storage", "Read-only file system",
       [&] {
         setenv("TDL_HOME", readOnly.path().c_str(), 1);
         return readOnly.ok() &&
                ::mount(nullptr, readOnly.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
       }},
  };
  for (const auto& [what, reason, make] : cases) {
    const fs::path root = TestSupport::useFreshRoot();
    fs::remove_all(root / "heavy.lock");
    fs::remove(root / "tdl.log");
    if (!make()) {
      std::cout << "skipped " << what << ": cannot make it here\n";
      continue;
    }
    Paths::HeavyWorkLock first("转为 AVIF", nullptr);
    EXPECT_TRUE(first.held()) << what;
    Platform::Fake::Progress progress;
    progress.stop = true;  // the second batch is stopped while it waits for its turn
    Paths::HeavyWorkLock second("转为 HEIC", &progress);
    EXPECT_FALSE(second.held()) << what << ": the second did not wait for its turn";
    if (what != "read-only storage") {
      EXPECT_EQ(TestSupport::loggedMessages(),
                std::vector<std::string>(2, "heavy work: heavy.lock unusable (" + reason +
                                                "), taking turns on the storage folder"))
          << what;
    }
  }
  setenv("TDL_HOME", "", 1);
}

}  // namespace
