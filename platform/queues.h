#pragma once

#include <chrono>
#include <functional>

namespace Platform {

using Task = std::function<void()>;

// The host's main thread.
class MainQueue {
 public:
  virtual ~MainQueue() = default;
  virtual void async(Task task) = 0;
  virtual void asyncAfter(std::chrono::milliseconds delay, Task task) = 0;
};

// The global user-initiated queue: each submitted item runs on some background thread.
class BackgroundQueue {
 public:
  virtual ~BackgroundQueue() = default;
  virtual void async(Task task) = 0;
};

// Asynchronous tasks that nothing waits for or cancels.
class TaskRunner {
 public:
  virtual ~TaskRunner() = default;
  virtual void start(Task task) = 0;
};

}  // namespace Platform
