/*
 * Lends the extension the real Linux desktop with two parts swapped: an alert that counts what it
 * shows and a progress object the command can ask about a stop. seam() copies the other services
 * from the Linux desktop. What it returns refers into parts_, so this object must outlive whatever
 * uses the seam.
 */
#include "hosts/cli/command_desktop.h"

#include <atomic>
#include <iostream>

#include "platform/linux/desktop.h"
#include "platform/linux/desktop_progress.h"

namespace {

// Counts the errors shown, for the command's exit status.
class CountingAlert : public Platform::Alert {
 public:
  explicit CountingAlert(Platform::Alert& shown) : shown_(shown) {}
  void show(const std::string& title, const std::string& message) override {
    ++count;
    shown_.show(title, message);
  }
  // Atomic, so show() may run on several threads without losing a count.
  std::atomic<int> count{0};

 private:
  Platform::Alert& shown_;
};

}  // namespace

struct CommandDesktop::Parts {
  Parts(std::vector<std::filesystem::path> selection, std::filesystem::path target, Output output,
        const std::string& host)
      : controller(std::move(selection), std::move(target)),
        linux(controller, output == Output::print ? &std::cout : nullptr, Platform::Linux::revealsFrom(host)),
        alert(linux.seam().alert) {}

  // The order matters: linux is built on controller, and alert wraps the one linux provides.
  // Destruction runs in reverse, so neither loses what it refers to.
  Platform::FixedController controller;
  Platform::Linux::Desktop linux;
  CountingAlert alert;
  Platform::Linux::DesktopProgress progress;
};

CommandDesktop::CommandDesktop(std::vector<std::filesystem::path> selection, std::filesystem::path target,
                               Output output, const std::string& host)
    : parts_(std::make_unique<Parts>(std::move(selection), std::move(target), output, host)) {}

// Defined here because unique_ptr can only delete Parts where the type is complete.
CommandDesktop::~CommandDesktop() = default;

Platform::Desktop CommandDesktop::seam() {
  const Platform::Desktop linux = parts_->linux.seam();
  return {linux.controller, linux.workspace, linux.pasteboard, parts_->alert,
          linux.main,       linux.background, linux.tasks,      &parts_->progress};
}

void CommandDesktop::waitUntilIdle() { parts_->linux.queues.runUntilIdle(); }

int CommandDesktop::reports() const { return parts_->alert.count; }

bool CommandDesktop::stopped() const { return parts_->progress.stopRequested(); }
