#include "storage/config_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <ctime>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "platform/file_io.h"
#include "storage/config_defaults.h"
#include "storage/log.h"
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

// A real settings file is under 2 KB. A larger one is not read: it is not ours, and parsing
// it would hold up every menu.
constexpr std::size_t kMaxSettingsBytes = 1 << 20;

// Why the settings file cannot be read, when it exists; the file's bytes otherwise.
struct Reading {
  std::optional<std::string> bytes;
  std::optional<std::string> problem;
  bool tooLarge = false;
};

Reading readSettings(const std::filesystem::path& file) {
  using Status = Platform::FileIO::WholeFile::Status;
  // Only a regular file is read: a named pipe in its place would otherwise block every menu.
  Platform::FileIO::WholeFile whole = Platform::FileIO::readWhole(file, kMaxSettingsBytes);
  switch (whole.status) {
    case Status::read: return {std::move(whole.bytes), std::nullopt};
    case Status::notRegular: return {std::nullopt, "not a regular file"};
    case Status::tooLarge: return {std::nullopt, "larger than " + std::to_string(kMaxSettingsBytes) + " bytes", true};
    case Status::failed: break;
  }
  if (whole.error == ENOENT) return {};
  return {std::nullopt, std::generic_category().message(whole.error)};
}

// Where the settings really are: a symbolic link at `file` is followed (to a file that may
// not exist yet), so that saving replaces the file it leads to, not the link.
std::filesystem::path linkTarget(std::filesystem::path file) {
  for (int hop = 0; hop < 40; ++hop) {
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(file, error)) || error) return file;
    const std::filesystem::path next = std::filesystem::read_symlink(file, error);
    if (error) return file;
    file = next.is_absolute() ? next : file.parent_path() / next;
  }
  return file;  // a loop of links: the save fails there with the system's reason
}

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

Config defaults() {
  ConfigDefaults::Applications installed = ConfigDefaults::installed();
  Config config;
  config.terminal = std::move(installed.terminal);
  config.editors = std::move(installed.editors);
  return config;
}

Config load() {
  State& s = state();
  std::lock_guard guard(s.lock);
  // The time is taken before the content is read: a change in between makes the next load
  // read again.
  const Stamp current = stampOf(s.file);
  if (s.cached && sameStamp(current, s.stamp)) return *s.cached;

  std::optional<Config> fresh;
  Config fallback = defaults();
  try {
    const Reading reading = readSettings(s.file);
    if (reading.bytes) fresh = Config::decode(*reading.bytes, fallback);
    // One line for a file too large to be settings (read again only once it changes); a
    // broken file quietly gives the defaults, as it always has.
    if (reading.tooLarge)
      Log::write("settings: " + s.file.string() + " is " + *reading.problem + "; using the defaults");
  } catch (const std::exception&) {
    // Out of memory on an enormous file: treated like any unreadable file.
  }
  if (!fresh) fresh = std::move(fallback);
  s.cached = std::move(fresh);
  s.stamp = current;
  return *s.cached;
}

Config loadAfresh() {
  {
    State& s = state();
    std::lock_guard guard(s.lock);
    s.cached.reset();
    s.stamp.reset();
  }
  return load();
}

std::optional<std::string> problem() {
  State& s = state();
  std::lock_guard guard(s.lock);
  const Reading reading = readSettings(s.file);
  if (reading.bytes) return Config::problemIn(*reading.bytes);
  return reading.problem;
}

bool save(const Config& config) {
  State& s = state();
  std::lock_guard guard(s.lock);
  Paths::ensure();
  if (Platform::FileIO::saveAtomically(linkTarget(s.file), config.encode()) != 0) return false;
  s.cached.reset();
  s.stamp.reset();
  return true;
}

Change change(const std::function<void(Config&)>& edit, bool force) {
  const WriteLock lock;
  if (lock.busy()) return Change::busy;
  if (!force && problem()) return Change::unreadable;
  Config config = loadAfresh();
  edit(config);
  return save(config) ? Change::saved : Change::failed;
}

WriteLock::WriteLock() {
  std::error_code ignored;
  std::filesystem::create_directories(Paths::root(), ignored);
  const std::filesystem::path file = Paths::root() / ".config.json.lock";
  descriptor_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (descriptor_ < 0) return;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (::flock(descriptor_, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) return;  // a file system without locks
    if (std::chrono::steady_clock::now() >= deadline) {
      busy_ = true;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

WriteLock::~WriteLock() {
  if (descriptor_ >= 0) ::close(descriptor_);  // closing lets the lock go
}

}  // namespace ConfigStore
