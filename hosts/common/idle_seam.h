#pragma once

#include <chrono>
#include <string>

#include "platform/desktop.h"

// The parts of the seam that only actions use. No action runs inside the file manager, so
// they do nothing.
namespace Hosts {

struct IdlePasteboard : Platform::Pasteboard {
  void clearContents() override {}
  std::optional<std::string> setString(const std::string&) override { return std::nullopt; }
};
struct IdleAlert : Platform::Alert {
  void show(const std::string&, const std::string&) override {}
};
struct IdleMainQueue : Platform::MainQueue {
  void async(Platform::Task) override {}
  void asyncAfter(std::chrono::milliseconds, Platform::Task) override {}
};
struct IdleBackground : Platform::BackgroundQueue {
  void async(Platform::Task) override {}
};
struct IdleTasks : Platform::TaskRunner {
  void start(Platform::Task) override {}
};

}  // namespace Hosts
