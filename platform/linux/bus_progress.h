#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/progress.h"

namespace Platform::Linux {

// Shows a batch's progress where the desktop shows progress: on KDE Plasma a job view of the
// job view server (the one Dolphin's copies use), with a cancel; elsewhere one notification,
// updated in place, with a "停止" action where the server has actions. Nothing is shown for
// work that ends within `delay`, and nothing at all without a session bus. The job view ends with
// the work's last count, as cancelled after a stop or with the failure's text; a notification
// is closed at the end and expires by itself should the close never arrive.
//
// Only the server that shows the progress can stop the work: its signals are taken from its
// unique name on the bus alone.
//
// Every exchange with the bus happens on a thread of its own and within a time limit, so the
// work never waits for the bus. The user's stop arrives through `onStop`, on that thread.
class BusProgress : public Progress {
 public:
  struct Timing {
    std::chrono::milliseconds delay{1000};    // work this short shows nothing
    std::chrono::milliseconds interval{500};  // at most two updates a second
    std::chrono::milliseconds lasting{10000};  // a notification not renewed within this expires
  };

  explicit BusProgress(std::function<void()> onStop, Timing timing);
  ~BusProgress() override;

  void advance(const std::string& what, size_t done, size_t total) override;
  void waiting(const std::string& what) override;
  void failed(const std::string& why) override;
  // Takes the progress off the desktop; returns once it is gone or the bus had its time.
  void end() override;

 private:
  struct State {
    std::string what;
    size_t done = 0, total = 0;
    bool waiting = false;
    unsigned version = 0;  // counts changes
  };
  class Shown;

  void update(State next);
  void run();

  std::function<void()> onStop_;
  Timing timing_;
  std::mutex mutex_;
  std::condition_variable changed_;
  State state_;
  std::string failure_;
  bool started_ = false, ended_ = false;
  std::chrono::steady_clock::time_point begun_;
  std::thread thread_;
};

}  // namespace Platform::Linux
