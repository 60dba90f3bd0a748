#pragma once

#include <filesystem>
#include <string>

#include "platform/progress.h"

namespace Paths {

// One user's heavy batches (HEIC and AVIF encodes, each of which may take gigabytes) take turns:
// a batch holds an flock on root/heavy.lock while it runs. The kernel releases the lock when its
// holder ends, however it ends, so a crashed batch never keeps the others waiting.
class HeavyWorkLock {
 public:
  // Waits for the turn of the work named `what`, telling `progress` (when given) once that it
  // waits, and gives up waiting when the user asks to stop (then held() is false). When
  // heavy.lock cannot be used (a link, a folder, read-only storage) the batches take turns on
  // the storage folder itself; where no lock can be had at all the batch runs at once rather
  // than never. Either is logged.
  HeavyWorkLock(const std::string& what, Platform::Progress* progress);
  ~HeavyWorkLock();
  HeavyWorkLock(const HeavyWorkLock&) = delete;
  HeavyWorkLock& operator=(const HeavyWorkLock&) = delete;

  bool held() const { return held_; }

 private:
  int descriptor_ = -1;
  bool held_ = false;
};

std::filesystem::path heavyLock();  // root/heavy.lock

}  // namespace Paths
