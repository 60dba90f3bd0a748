#include "actions/cut_count.h"

#include <sys/stat.h>

#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "actions/cut_list.h"
#include "platform/file_io.h"
#include "storage/paths.h"

namespace Actions {
namespace {

// Lists up to this long are checked on every call, a quarter of a millisecond of stat calls.
constexpr std::size_t checkedEachTime = 256;

using Identity = std::tuple<dev_t, ino_t, off_t, time_t, long>;

std::size_t existing(const std::vector<std::string>& paths) {
  std::size_t count = 0;
  for (const std::string& path : paths) count += Platform::FileIO::somethingAt(path) ? 1 : 0;
  return count;
}

struct Known {
  std::mutex mutex;
  std::optional<Identity> identity;
  std::vector<std::string> paths;  // a short list, checked on each call
  std::size_t count = 0;           // a long list's count, from when the file last changed
};

Known& known() {
  static Known instance;
  return instance;
}

}  // namespace

std::size_t cutCount() {
  const std::string file = Paths::cut().string();
  struct stat info {};
  // Taken before reading: should the file change in between, the next call sees another identity.
  if (::stat(file.c_str(), &info) != 0) return 0;
  const Identity now{info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};

  Known& cache = known();
  std::lock_guard lock(cache.mutex);
  if (cache.identity != now) {
    cache.paths = storedCutPaths(file);
    cache.identity = now;
    cache.count = 0;
    if (cache.paths.size() > checkedEachTime) {
      cache.count = existing(cache.paths);
      cache.paths = {};
      return cache.count;
    }
  }
  return cache.paths.empty() ? cache.count : existing(cache.paths);
}

}  // namespace Actions
