#include "platform/file_io.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <utility>

namespace Platform::FileIO {

Descriptor::~Descriptor() {
  if (fd_ >= 0) ::close(fd_);
}

int Descriptor::close() {
  const int result = ::close(std::exchange(fd_, -1));
  return result == 0 ? 0 : errno;
}

namespace {

// Opens a new, unused file beside `file`, named after it and hidden.
int createTemporary(const std::filesystem::path& file, mode_t mode, std::string& temporary) {
  static std::atomic<unsigned> counter{0};
  const std::string stem = (file.parent_path() / ("." + file.filename().string() + "-")).string();
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = stem + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

int writeAll(int fd, std::string_view bytes, std::optional<std::chrono::steady_clock::time_point> deadline) {
  using namespace std::chrono;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(size_t(n));
      continue;
    }
    if (n == 0) return EIO;  // no progress and no reason: do not spin
    if (errno == EINTR) continue;
    if ((errno != EAGAIN && errno != EWOULDBLOCK) || !deadline) return errno;
    const auto left = duration_cast<milliseconds>(*deadline - steady_clock::now()).count();
    if (left <= 0) return ETIMEDOUT;
    pollfd ready{fd, POLLOUT, 0};
    ::poll(&ready, 1, int(std::min<long long>(left, 1 << 30)));
  }
  return 0;
}

int copyAll(int in, int out) {
  // The kernel's copy first. Where it cannot copy between these two files it says so before
  // copying anything (some file systems only by copying nothing), and the buffer takes over.
  for (bool first = true;; first = false) {
    const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
    if (n > 0) continue;
    if (n == 0 && !first) return 0;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
    break;
  }
  std::string buffer(1 << 17, '\0');
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    if (const int error = writeAll(out, std::string_view(buffer.data(), size_t(n)))) return error;
  }
}

int saveAtomically(const std::filesystem::path& file, std::string_view bytes, mode_t mode) {
  std::string temporary;
  Descriptor out(createTemporary(file, mode, temporary));
  if (out.get() < 0) return errno;

  int error = writeAll(out.get(), bytes);
  if (error == 0 && ::fsync(out.get()) != 0) error = errno;
  const int closed = out.close();
  if (error == 0) error = closed;
  if (error == 0 && ::rename(temporary.c_str(), file.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return error;
  }
  // Make the rename itself durable; a failure here no longer endangers the file's content.
  std::filesystem::path folder = file.parent_path();
  if (folder.empty()) folder = ".";
  Descriptor entry(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (entry.get() >= 0) ::fsync(entry.get());
  return 0;
}

namespace {

// Why a file is not to be read, from what stat() or fstat() said of it; none when it may be.
std::optional<WholeFile> refusal(bool described, const struct stat& info) {
  WholeFile refused;
  if (!described) refused.error = errno;
  else if (!S_ISREG(info.st_mode)) refused.status = WholeFile::Status::notRegular;
  else return std::nullopt;
  return refused;
}

// A regular file opened for reading without blocking, or -1 with the reason in `result`.
// Opening a device can itself act (a tape rewinds, a modem line rises), so only a regular file
// is opened; fstat then checks again what was really opened.
int openRegular(const std::filesystem::path& file, WholeFile& result, struct stat& info) {
  if (auto refused = refusal(::stat(file.c_str(), &info) == 0, info)) {
    result = *refused;
    return -1;
  }
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    result.error = errno;
    return -1;
  }
  if (auto refused = refusal(::fstat(fd, &info) == 0, info)) {
    result = *refused;
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads into `bytes` from `done` on until it is full or the file ends. False, with errno in
// `error`, when a read fails.
bool fill(int fd, std::string& bytes, std::size_t& done, int& error) {
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      return false;
    }
    if (n == 0) break;
    done += std::size_t(n);
  }
  return true;
}

}  // namespace

WholeFile readWhole(const std::filesystem::path& file, std::size_t limit) {
  WholeFile result;
  struct stat info {};
  Descriptor in(openRegular(file, result, info));
  if (in.get() < 0) return result;
  if (info.st_size < 0 || std::size_t(info.st_size) > limit) {
    result.status = WholeFile::Status::tooLarge;
    return result;
  }
  // One byte past the limit tells a file that grew past it from one that ends exactly there.
  std::string& bytes = result.bytes;
  bytes.resize(std::min(std::size_t(info.st_size), limit) + 1);
  std::size_t done = 0;
  for (;;) {
    if (!fill(in.get(), bytes, done, result.error)) {
      bytes.clear();
      return result;
    }
    if (done < bytes.size()) break;  // the file ended
    if (done > limit) {
      bytes.clear();
      result.status = WholeFile::Status::tooLarge;
      return result;
    }
    bytes.resize(std::min(limit + 1, bytes.size() * 2));
  }
  bytes.resize(done);
  result.status = WholeFile::Status::read;
  return result;
}

WholeFile readStart(const std::filesystem::path& file, std::size_t count) {
  WholeFile result;
  struct stat info {};
  Descriptor in(openRegular(file, result, info));
  if (in.get() < 0) return result;
  std::string& bytes = result.bytes;
  bytes.resize(count);
  std::size_t done = 0;
  if (!fill(in.get(), bytes, done, result.error)) {
    bytes.clear();
    return result;
  }
  bytes.resize(done);
  result.status = WholeFile::Status::read;
  return result;
}

bool somethingAt(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace Platform::FileIO
