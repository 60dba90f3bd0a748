#include "platform/linux/desktop_progress.h"

#include "platform/linux/gio_desktop.h"
#include "platform/linux/session_bus.h"
#include "platform/linux/stop_signals.h"
#include "platform/own_module.h"
#include "platform/short_message.h"

namespace Platform::Linux {

DesktopProgress::DesktopProgress() = default;

DesktopProgress::~DesktopProgress() { end(); }

// Made on the first step of the first batch, so that a run without long work never loads GIO.
Progress* DesktopProgress::desktop() {
  std::lock_guard lock(mutex_);
  if (!tried_) {
    tried_ = true;
    if (hasGraphicalSession() && hasSessionBus()) {
      try {
        desktop_ = ownModule<GioDesktop>().busProgress([this] { stopped_ = true; });
      } catch (const std::exception&) {
        // Without the module the terminal line is all there is.
      }
    }
  }
  return desktop_.get();
}

void DesktopProgress::advance(const std::string& what, size_t done, size_t total) {
  terminal_.advance(what, done, total);
  if (Progress* shown = desktop()) shown->advance(what, done, total);
}

void DesktopProgress::waiting(const std::string& what) {
  terminal_.waiting(what);
  if (Progress* shown = desktop()) shown->waiting(what);
}

void DesktopProgress::failed(const std::string& why) {
  std::lock_guard lock(mutex_);
  // The job view shows the text in one notification, as the alert does: shortened alike.
  if (desktop_) desktop_->failed(shortMessage(why));
}

void DesktopProgress::end() {
  terminal_.end();
  std::unique_ptr<Progress> shown;
  {
    std::lock_guard lock(mutex_);
    shown = std::move(desktop_);
    tried_ = false;  // a later batch shows its own
  }
  if (shown) shown->end();
}

bool DesktopProgress::stopRequested() const { return stopped_ || stopSignalled(); }

}  // namespace Platform::Linux
