#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/queues.h"

namespace Platform::Linux {

// The queues of a command-line host. Main-queue tasks run on the host's thread inside
// runUntilIdle(); background items and tasks each run on a thread of their own. A task that
// throws is reported on standard error and the rest go on.
class WorkQueues : public MainQueue, public TaskRunner {
 public:
  WorkQueues() = default;
  // Waits for the threads still running; main tasks left pending are dropped.
  ~WorkQueues() override;
  WorkQueues(const WorkQueues&) = delete;
  WorkQueues& operator=(const WorkQueues&) = delete;

  // The main queue.
  void async(Task task) override;
  void asyncAfter(std::chrono::milliseconds delay, Task task) override;
  // Asynchronous tasks.
  void start(Task task) override;
  // MainQueue::async and BackgroundQueue::async share a signature, so the background queue is a member.
  BackgroundQueue& background() { return background_; }

  // Runs main tasks on the calling thread, waiting for their due time, and returns when no main
  // task is pending or delayed and no background item or task is still running.
  void runUntilIdle();

 private:
  using Clock = std::chrono::steady_clock;

  struct Background : BackgroundQueue {
    explicit Background(WorkQueues& owner) : owner(owner) {}
    void async(Task task) override { owner.runOnThread(std::move(task)); }
    WorkQueues& owner;
  };

  void runOnThread(Task task);
  void joinFinished(std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Task> ready_;
  std::multimap<Clock::time_point, Task> delayed_;  // equal due times keep their order
  int running_ = 0;
  std::map<std::thread::id, std::thread> threads_;
  std::vector<std::thread::id> finished_;
  Background background_{*this};
};

}  // namespace Platform::Linux
