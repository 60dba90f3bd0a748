#include "storage/config_store.h"

#include <sys/stat.h>

#include <cstddef>
#include <ctime>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "platform/file_io.h"
#include "storage/paths.h"

namespace ConfigStore {

namespace {

using Stamp = std::optional<timespec>;

bool sameStamp(const Stamp& a, const Stamp& b) {
  if (!a || !b) return !a && !b;
  return a->tv_sec == b->tv_sec && a->tv_nsec == b->tv_nsec;
}

// The settings file's modification time to the nanosecond, or nothing when it has none.
Stamp stampOf(const std::filesystem::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return std::nullopt;
  return info.st_mtim;
}

// Far beyond any real settings file; a larger one is not read into memory.
constexpr std::size_t kMaxSettingsBytes = 64 << 20;

// The store's state. Never destroyed, so a late load on another thread during exit is safe.
struct State {
  std::mutex lock;
  std::optional<Config> cached;
  Stamp stamp;
  const std::filesystem::path file = Paths::config();  // fixed, as the root is
};

State& state() {
  static State* const instance = new State();
  return *instance;
}

}  // namespace

Config load() {
  State& s = state();
  std::lock_guard guard(s.lock);
  // The time is taken before the content is read: a change in between makes the next load
  // read again.
  const Stamp current = stampOf(s.file);
  if (s.cached && sameStamp(current, s.stamp)) return *s.cached;

  std::optional<Config> fresh;
  try {
    // Only a regular file is read: a named pipe in its place would otherwise block every menu.
    const Platform::FileIO::WholeFile file = Platform::FileIO::readWhole(s.file, kMaxSettingsBytes);
    if (file.ok()) fresh = Config::decode(file.bytes);
  } catch (const std::exception&) {
    // Out of memory on an enormous file: treated like any unreadable file.
  }
  if (!fresh) fresh.emplace();
  s.cached = std::move(fresh);
  s.stamp = current;
  return *s.cached;
}

bool save(const Config& config) {
  State& s = state();
  std::lock_guard guard(s.lock);
  Paths::ensure();
  if (Platform::FileIO::saveAtomically(s.file, config.encode()) != 0) return false;
  s.cached.reset();
  s.stamp.reset();
  return true;
}

}  // namespace ConfigStore
