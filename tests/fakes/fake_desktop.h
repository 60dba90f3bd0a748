/*
 * Replaces the desktop interfaces with in-memory versions, so that a test decides when work runs
 * and can inspect the results. Work for the main queue, the background queue and the task runner
 * goes into one list in Queues, where it waits for drain(). Workspace sends its completions
 * through the same list, so they too arrive during a drain, after the call has been recorded.
 * Pasteboard, Alert and Progress keep what they are given, behind a mutex of their own. Desktop
 * owns one of each and passes them on through seam(), so it must outlive the code that uses them.
 */
#pragma once

// Test stand-ins for the desktop: they record what the extension asked for and run queued
// work on the test's thread when the test drains them.

#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/desktop.h"

namespace Platform::Fake {

// The three kinds of work share one first-in, first-out list, so they run in the order of
// submission whatever their kind.
class Queues : public MainQueue, public TaskRunner {
 public:
  enum class Where { main, background, task };
  struct Item {
    Where where;
    std::chrono::milliseconds delay;
    Task task;
  };

  void async(Task task) override { push({Where::main, std::chrono::milliseconds(0), std::move(task)}); }
  // The delay is recorded for submitted() but not waited for: a task with a delay of 500 ms runs
  // before an immediate one that was queued after it.
  void asyncAfter(std::chrono::milliseconds delay, Task task) override {
    push({Where::main, delay, std::move(task)});
  }
  void start(Task task) override { push({Where::task, std::chrono::milliseconds(0), std::move(task)}); }

  // MainQueue::async and BackgroundQueue::async share a signature, so the background queue is a member.
  BackgroundQueue& background() { return background_; }

  // Runs queued work, including work queued by that work, until none is left.
  void drain() {
    // Returns only once the list is empty, so a task that queues itself again without end would
    // keep this loop going.
    for (;;) {
      Item item;
      {
        std::lock_guard lock(mutex_);
        if (pending_.empty()) return;
        item = std::move(pending_.front());
        pending_.pop_front();
      }
      // Runs after the lock is released: a task may queue more work, and push() takes the same
      // mutex, which is not recursive.
      item.task();
    }
  }

  // The history of all submissions, including work that has already run; pending() counts what
  // still waits.
  std::vector<std::pair<Where, std::chrono::milliseconds>> submitted() const {
    std::lock_guard lock(mutex_);
    return submitted_;
  }
  size_t pending() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
  }

 private:
  // Forwards to the owner's list, marked as background work, so that drain() runs it in turn with
  // the rest.
  struct Background : BackgroundQueue {
    explicit Background(Queues& owner) : owner(owner) {}
    void async(Task task) override {
      owner.push({Where::background, std::chrono::milliseconds(0), std::move(task)});
    }
    Queues& owner;
  };

  void push(Item item) {
    std::lock_guard lock(mutex_);
    submitted_.emplace_back(item.where, item.delay);
    pending_.push_back(std::move(item));
  }

  mutable std::mutex mutex_;
  std::deque<Item> pending_;
  std::vector<std::pair<Where, std::chrono::milliseconds>> submitted_;
  // Holds a reference to this object. The mutex member rules out copying and moving Queues, so the
  // reference stays valid.
  Background background_{*this};
};

class Workspace : public Platform::Workspace {
 public:
  struct Call {
    std::string kind;  // "open", "launch" or "reveal"
    std::vector<std::filesystem::path> items;
    std::string application;
  };

  // Keeps a reference, so the task runner must outlive this object.
  explicit Workspace(TaskRunner& completions) : completions_(completions) {}

  // The call is recorded at once, even when it is set to fail; the completion waits for the task
  // runner.
  void open(const std::vector<std::filesystem::path>& items, const std::string& application,
            Completion done) override {
    record({"open", items, application});
    finish(application, std::move(done));
  }
  void launch(const std::string& application, Completion done) override {
    record({"launch", {}, application});
    finish(application, std::move(done));
  }
  // Succeeds at once, whatever failStarting() was told.
  std::optional<std::string> reveal(const std::vector<std::filesystem::path>& items) override {
    record({"reveal", items, {}});
    return std::nullopt;
  }
  std::string displayName(const std::string& application) override {
    auto name = std::filesystem::path(application).filename().string();
    // "/x/kate.app" becomes "kate". A file named just ".app" keeps its name, since nothing would
    // be left.
    if (name.size() > 4 && name.ends_with(".app")) name.resize(name.size() - 4);
    return name;
  }
  // The application itself serves as its icon, so a test knows the value to expect.
  std::string icon(const std::string& application) override { return application; }

  // Makes every later start of `application` fail with `error`.
  void failStarting(const std::string& application, std::string error) {
    std::lock_guard lock(mutex_);
    failures_[application] = std::move(error);
  }
  std::vector<Call> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  void record(Call call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  // The error is looked up now, not when the completion runs: a failStarting() between the call
  // and the drain does not change the outcome. An absent error means success.
  void finish(const std::string& application, Completion done) {
    std::optional<std::string> error;
    {
      std::lock_guard lock(mutex_);
      if (auto it = failures_.find(application); it != failures_.end()) error = it->second;
    }
    completions_.start([done = std::move(done), error] { done(error); });
  }

  TaskRunner& completions_;
  mutable std::mutex mutex_;
  std::vector<Call> calls_;
  std::map<std::string, std::string> failures_;
};

class Pasteboard : public Platform::Pasteboard {
 public:
  // Counts even when setString is set to fail, so a test can tell whether the clipboard was
  // emptied before a failed write.
  void clearContents() override {
    std::lock_guard lock(mutex_);
    text_.reset();
    ++clears_;
  }
  std::optional<std::string> setString(const std::string& text) override {
    std::lock_guard lock(mutex_);
    if (failure_) return failure_;
    text_ = text;
    return std::nullopt;
  }
  // Makes every later setString fail with `reason`, the clipboard unchanged.
  void failWith(std::string reason) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(reason);
  }
  std::optional<std::string> text() const {
    std::lock_guard lock(mutex_);
    return text_;
  }
  int clears() const {
    std::lock_guard lock(mutex_);
    return clears_;
  }
  // Puts text on the clipboard as another application would.
  void preset(std::string text) {
    // Leaves the clear count alone and works even after failWith().
    std::lock_guard lock(mutex_);
    text_ = std::move(text);
  }

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> text_;
  std::optional<std::string> failure_;
  int clears_ = 0;
};

class Alert : public Platform::Alert {
 public:
  void show(const std::string& title, const std::string& message) override {
    std::lock_guard lock(mutex_);
    shown_.emplace_back(title, message);
  }
  std::vector<std::pair<std::string, std::string>> shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> shown_;
};

class Progress : public Platform::Progress {
 public:
  void advance(const std::string& what, size_t done, size_t total) override {
    std::lock_guard lock(mutex_);
    steps_.push_back(what + " " + std::to_string(done) + "/" + std::to_string(total));
    // Compares for equality, so a step that is jumped over does not stop the work. The flag stays
    // set afterwards.
    if (stopAt && done == *stopAt) stop = true;
  }
  void waiting(const std::string& what) override {
    std::lock_guard lock(mutex_);
    steps_.push_back(what + " waits");
  }
  void failed(const std::string& why) override {
    std::lock_guard lock(mutex_);
    steps_.push_back("failed: " + why);
  }
  void end() override {
    std::lock_guard lock(mutex_);
    steps_.push_back("end");
  }
  // Reads the atomic without the mutex; a test can also set it directly to ask for a stop.
  bool stopRequested() const override { return stop; }
  std::vector<std::string> steps() const {
    std::lock_guard lock(mutex_);
    return steps_;
  }

  std::atomic<bool> stop{false};
  std::optional<size_t> stopAt;  // the user stops once this step is reached (set before the work)

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> steps_;
};

// A whole fake desktop around a fixed selection and targeted folder.
struct Desktop {
  Desktop(std::optional<std::vector<std::filesystem::path>> selection, std::optional<std::filesystem::path> target)
      : controller(std::move(selection), std::move(target)) {}

  Platform::Desktop seam() {
    // The same queues object serves as main queue and as task runner, so one drain() runs
    // everything.
    return {controller, workspace, pasteboard, alert, queues, queues.background(), queues, &progress};
  }

  FixedController controller;
  Queues queues;
  // Must be declared after queues, which it takes by reference.
  Workspace workspace{queues};
  Pasteboard pasteboard;
  Alert alert;
  Progress progress;
};

}  // namespace Platform::Fake
