#include "platform/linux/work_queues.h"

#include <cstdio>
#include <exception>
#include <string>

#include "platform/escape_controls.h"

namespace Platform::Linux {
namespace {

// An exception must not end the process silently, nor stop the queue.
void runGuarded(const Task& task) {
  try {
    task();
  } catch (const std::exception& e) {
    const std::string line = std::string("Tandrel: task failed: ") + escapeControls(e.what()) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  } catch (...) {
    std::fputs("Tandrel: task failed\n", stderr);
  }
}

}  // namespace

WorkQueues::~WorkQueues() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return running_ == 0; });
  joinFinished(lock);
}

void WorkQueues::async(Task task) {
  std::lock_guard lock(mutex_);
  ready_.push_back(std::move(task));
  changed_.notify_all();
}

void WorkQueues::asyncAfter(std::chrono::milliseconds delay, Task task) {
  std::lock_guard lock(mutex_);
  delayed_.emplace(Clock::now() + delay, std::move(task));
  changed_.notify_all();
}

void WorkQueues::start(Task task) { runOnThread(std::move(task)); }

void WorkQueues::runOnThread(Task task) {
  std::unique_lock lock(mutex_);
  joinFinished(lock);
  ++running_;
  // The thread waits for the lock, so it is registered before it can report itself finished.
  std::thread thread([this, task = std::move(task)]() mutable {
    runGuarded(task);
    task = nullptr;  // whatever it holds goes before the work counts as done
    std::lock_guard done(mutex_);
    --running_;
    finished_.push_back(std::this_thread::get_id());
    changed_.notify_all();
  });
  const auto id = thread.get_id();
  threads_.emplace(id, std::move(thread));
}

void WorkQueues::joinFinished(std::unique_lock<std::mutex>&) {
  // A finished thread no longer needs the lock, so joining it here cannot deadlock.
  for (const auto& id : finished_) {
    auto it = threads_.find(id);
    if (it == threads_.end()) continue;
    it->second.join();
    threads_.erase(it);
  }
  finished_.clear();
}

void WorkQueues::runUntilIdle() {
  std::unique_lock lock(mutex_);
  for (;;) {
    joinFinished(lock);
    while (!delayed_.empty() && delayed_.begin()->first <= Clock::now()) {
      ready_.push_back(std::move(delayed_.begin()->second));
      delayed_.erase(delayed_.begin());
    }
    if (!ready_.empty()) {
      Task task = std::move(ready_.front());
      ready_.pop_front();
      lock.unlock();
      runGuarded(task);
      task = nullptr;  // its captures are released outside the lock too
      lock.lock();
      continue;
    }
    if (delayed_.empty() && running_ == 0) return;
    if (delayed_.empty())
      changed_.wait(lock);
    else
      changed_.wait_until(lock, delayed_.begin()->first);
  }
}

}  // namespace Platform::Linux
