#include "actions/cut_count.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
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

Identity identityOf(const struct stat& info) {
  return {info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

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

  // The claims of pastes in the storage folder, newest first, as listed when it last changed.
  std::optional<Identity> folder;
  std::vector<std::pair<std::string, pid_t>> claims;
};

Known& known() {
  static Known instance;
  return instance;
}

// The items of the list file whose identity is `now` that exist. Called with the lock held.
std::size_t countIn(Known& cache, const std::string& file, const Identity& now) {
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

// The list a killed paste left, which the next paste puts back: the newest claim whose process
// is gone. The folder is listed again only when it changes; a claim's process can end without
// any change to the folder, so that is asked on every call (a signal 0, no read).
std::string abandonedClaim(Known& cache) {
  const std::string root = Paths::root().string();
  struct stat info {};
  if (::stat(root.c_str(), &info) != 0) return {};
  if (cache.folder != identityOf(info)) {
    // A change in the same clock tick as the listing would leave the time as it is: a folder
    // changed in the last two seconds is listed again on the next call.
    const bool settled = std::time(nullptr) - info.st_mtim.tv_sec > 2;
    cache.folder = settled ? std::optional(identityOf(info)) : std::nullopt;
    cache.claims.clear();
    std::vector<std::pair<time_t, std::pair<std::string, pid_t>>> found;
    if (DIR* folder = ::opendir(root.c_str())) {
      while (const dirent* entry = ::readdir(folder)) {
        const auto pid = claimingProcess(entry->d_name);
        struct stat claim {};
        const std::string path = root + "/" + entry->d_name;
        if (pid && ::lstat(path.c_str(), &claim) == 0 && S_ISREG(claim.st_mode))
          found.push_back({claim.st_mtime, {path, *pid}});
      }
      ::closedir(folder);
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (auto& [changed, claim] : found) cache.claims.push_back(std::move(claim));
  }
  for (const auto& [path, pid] : cache.claims)
    if (claimAbandoned(pid)) return path;
  return {};
}

}  // namespace

std::size_t cutCount() {
  Known& cache = known();
  std::lock_guard lock(cache.mutex);
  std::string file = Paths::cut().string();
  struct stat info {};
  // Taken before reading: should the file change in between, the next call sees another identity.
  if (::stat(file.c_str(), &info) != 0) {
    // No list: a paste that was killed may have left one that the next paste puts back.
    file = abandonedClaim(cache);
    if (file.empty() || ::stat(file.c_str(), &info) != 0) return 0;
  }
  return countIn(cache, file, identityOf(info));
}

}  // namespace Actions
