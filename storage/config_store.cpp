#include "storage/config_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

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

// The whole content of a regular file. Anything else counts as unreadable: a named pipe in
// place of the settings file would otherwise block every menu.
std::optional<std::string> readAll(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> text;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    text.emplace();
    text->reserve(static_cast<size_t>(info.st_size));
    char chunk[65536];
    for (;;) {
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) text.reset();
      if (n <= 0) break;
      text->append(chunk, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  return text;
}

bool writeAll(int fd, const std::string& text) {
  const char* data = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// Writes text to a temporary file beside target, then renames it over target, so that a
// reader sees the old file or the new one, never a part.
bool writeAtomically(const std::filesystem::path& target, const std::string& text) {
  const std::filesystem::path folder = target.parent_path();
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = (folder / ("." + target.filename().string() + "." + std::to_string(::getpid()) + "." +
                           std::to_string(attempt) + ".tmp"))
                    .string();
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;

  bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    return false;
  }
  // Make the rename itself durable; a failure here no longer endangers the file's content.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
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

Config load() {
  State& s = state();
  std::lock_guard guard(s.lock);
  // The time is taken before the content is read: a change in between makes the next load
  // read again.
  const Stamp current = stampOf(s.file);
  if (s.cached && sameStamp(current, s.stamp)) return *s.cached;

  std::optional<Config> fresh;
  try {
    if (std::optional<std::string> text = readAll(s.file)) fresh = Config::decode(*text);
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
  if (!writeAtomically(s.file, config.encode())) return false;
  s.cached.reset();
  s.stamp.reset();
  return true;
}

}  // namespace ConfigStore
