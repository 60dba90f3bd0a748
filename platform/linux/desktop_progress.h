#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/linux/terminal_progress.h"
#include "platform/progress.h"

namespace Platform::Linux {

// The progress of `tandrel run`: a line on the terminal, and the desktop's own progress display
// (BusProgress) in a graphical session. The user stops the work from either: from the desktop's
// stop or cancel, or with SIGINT or SIGTERM once stopOnSignals() has been called.
class DesktopProgress : public Progress {
 public:
  DesktopProgress();
  ~DesktopProgress() override;

  void advance(const std::string& what, size_t done, size_t total) override;
  void waiting(const std::string& what) override;
  void failed(const std::string& why) override;
  void end() override;
  bool stopRequested() const override;

 private:
  Progress* desktop();

  TerminalProgress terminal_;
  std::atomic<bool> stopped_{false};
  std::mutex mutex_;
  bool tried_ = false;
  std::unique_ptr<Progress> desktop_;
};

}  // namespace Platform::Linux
