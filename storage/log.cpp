#include "storage/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/escape_controls.h"
#include "platform/file_io.h"
#include "storage/log_stamp.h"
#include "storage/paths.h"

namespace Log {

namespace detail {

void formatStamp(std::time_t seconds, char (&out)[kStampLength]) {
  // Civil date from days since the epoch by plain arithmetic: gmtime_r takes a process-wide
  // lock in glibc, and this runs on every caller's thread.
  using namespace std::chrono;
  const sys_seconds moment{std::chrono::seconds(seconds)};
  const sys_days day = floor<days>(moment);
  const year_month_day date{day};
  const hh_mm_ss time{moment - day};

  auto put = [&out](int at, unsigned value, int width) {
    for (int i = width - 1; i >= 0; --i) {
      out[at + i] = static_cast<char>('0' + value % 10);
      value /= 10;
    }
  };
  put(0, static_cast<unsigned>(static_cast<int>(date.year())), 4);
  out[4] = '-';
  put(5, static_cast<unsigned>(date.month()), 2);
  out[7] = '-';
  put(8, static_cast<unsigned>(date.day()), 2);
  out[10] = 'T';
  put(11, static_cast<unsigned>(time.hours().count()), 2);
  out[13] = ':';
  put(14, static_cast<unsigned>(time.minutes().count()), 2);
  out[16] = ':';
  put(17, static_cast<unsigned>(time.seconds().count()), 2);
  out[19] = 'Z';
}

}  // namespace detail

namespace {

// Past this size the file is deleted before the next record; there is no rotation.
constexpr off_t kSizeLimit = 500000;

void appendRecord(std::string_view record) {
  std::error_code ignored;
  std::filesystem::create_directories(Paths::root(), ignored);
  const std::filesystem::path file = Paths::log();
  struct stat info {};
  if (::stat(file.c_str(), &info) == 0 && info.st_size > kSizeLimit) ::unlink(file.c_str());

  // O_NONBLOCK: a named pipe without a reader in place of the log must not stop the writer.
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return;  // dropped; the next record tries again
  Platform::FileIO::writeAll(fd, record);  // a record that cannot be written is dropped
  ::close(fd);
}

// Records waiting for the writer: their bytes back to back, and where each one ends.
struct Batch {
  std::string bytes;
  std::vector<size_t> ends;
};

std::atomic<bool> callerWrites{false};

// One writer thread and its queue for the whole process. Both are never destroyed, so a
// process may exit at any moment while the writer waits or writes.
class Writer {
 public:
  Writer() {
    if (callerWrites) return;  // every record is written on its caller's thread
    try {
      std::thread([this] { run(); }).detach();
      running_ = true;
    } catch (const std::system_error&) {
      running_ = false;  // no thread to be had: write on the caller's thread instead
    }
  }

  void push(const char (&stamp)[detail::kStampLength], std::string_view message) {
    if (!running_) {
      std::string record(stamp, detail::kStampLength);
      appendRecord(record.append(" ").append(message).append("\n"));
      return;
    }
    bool wake = false;
    {
      // Appending to one buffer allocates nothing once it has grown, and nothing allocated
      // here is freed on the writer's thread.
      std::lock_guard lock(mutex_);
      pending_.bytes.append(stamp, detail::kStampLength).append(" ").append(message).append("\n");
      pending_.ends.push_back(pending_.bytes.size());
      wake = sleep_ == Sleep::deep;
      if (wake) sleep_ = Sleep::awake;
    }
    // Only a writer in deep sleep needs the wake-up (a system call); a busy or dozing one finds
    // the record when it looks next.
    if (wake) wake_.notify_one();
  }

  void flush() {
    if (!running_) return;
    std::unique_lock lock(mutex_);
    if (std::this_thread::get_id() == thread_) return;  // would wait for itself
    const std::uint64_t target = queued_ + pending_.ends.size();
    if (written_ < target && sleep_ != Sleep::awake) {
      sleep_ = Sleep::awake;
      wake_.notify_one();
    }
    done_.wait(lock, [&] { return written_ >= target; });
  }

 private:
  void run() {
    Batch writing;
    Clock::time_point lastWrite{};
    std::unique_lock lock(mutex_);
    thread_ = std::this_thread::get_id();
    for (;;) {
      while (pending_.ends.empty()) {
        // Soon after writing, doze: look again every little while without being woken, so
        // callers in a busy spell never pay for a wake-up. Long idle: sleep until woken.
        if (Clock::now() - lastWrite < kDozeSpell) {
          sleep_ = Sleep::dozing;
          wake_.wait_for(lock, kDozeStep);
        } else {
          sleep_ = Sleep::deep;
          wake_.wait(lock);
        }
      }
      sleep_ = Sleep::awake;
      std::swap(writing, pending_);
      queued_ += writing.ends.size();
      lock.unlock();
      // The lock is free while the disk is busy, so callers only ever wait for an append.
      size_t begin = 0;
      for (size_t end : writing.ends) {
        appendRecord(std::string_view(writing.bytes).substr(begin, end - begin));
        begin = end;
      }
      const size_t count = writing.ends.size();
      writing.bytes.clear();
      writing.ends.clear();
      if (writing.bytes.capacity() > kKeptCapacity) writing = Batch{};  // give back a burst's memory
      lastWrite = Clock::now();
      lock.lock();
      written_ += count;
      done_.notify_all();
    }
  }

  using Clock = std::chrono::steady_clock;
  enum class Sleep { awake, dozing, deep };

  static constexpr size_t kKeptCapacity = 1 << 20;
  static constexpr auto kDozeSpell = std::chrono::seconds(2);
  static constexpr auto kDozeStep = std::chrono::milliseconds(50);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  Batch pending_;
  std::uint64_t queued_ = 0;   // records handed to the writer so far
  std::uint64_t written_ = 0;  // of those, records written or dropped
  std::thread::id thread_;
  Sleep sleep_ = Sleep::awake;  // how the writer waits for records
  bool running_ = false;
};

Writer& writer() {
  static Writer* const instance = new Writer();
  return *instance;
}

}  // namespace

void write(std::string_view message) {
  // The stamp is the moment of the call, not of the write.
  char stamp[detail::kStampLength];
  detail::formatStamp(std::time(nullptr), stamp);
  // One record is one line: a name holding a line feed must not forge the next record.
  writer().push(stamp, Platform::escapeControls(message));
}

void flush() { writer().flush(); }

void writeOnCallingThread() { callerWrites = true; }

}  // namespace Log
