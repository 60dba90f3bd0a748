#include "storage/heavy_work_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "storage/log.h"
#include "storage/paths.h"

namespace Paths {

std::filesystem::path heavyLock() { return root() / "heavy.lock"; }

HeavyWorkLock::HeavyWorkLock(const std::string& what, Platform::Progress* progress) {
  std::error_code ignored;
  std::filesystem::create_directories(root(), ignored);
  descriptor_ = ::open(heavyLock().c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (descriptor_ < 0) {
    const std::string why = std::strerror(errno);
    // Every batch that finds heavy.lock unusable locks the folder instead, so they still take turns.
    descriptor_ = ::open(root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor_ < 0) {
      Log::write("heavy work: no lock (heavy.lock: " + why + "; storage folder: " + std::strerror(errno) +
                 "), running at once");
      held_ = true;  // no lock to share: run rather than never
      return;
    }
    Log::write("heavy work: heavy.lock unusable (" + why + "), taking turns on the storage folder");
  }
  bool told = false;
  // Polled rather than a blocking flock, so that a stop while waiting is heard.
  while (::flock(descriptor_, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) {
      Log::write(std::string("heavy work: no lock (") + std::strerror(errno) + "), running at once");
      held_ = true;  // a file system without locks: run rather than never
      return;
    }
    if (progress != nullptr && progress->stopRequested()) return;
    if (!told && progress != nullptr) progress->waiting(what);
    told = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  held_ = true;
}

HeavyWorkLock::~HeavyWorkLock() {
  if (descriptor_ >= 0) ::close(descriptor_);  // closing releases the lock
}

}  // namespace Paths
