#pragma once

#include <functional>
#include <memory>

namespace Hosts {

// Calls `changed` on the thread that made the watch (through its GLib main context) whenever
// what the menus are made from changes on disk: the settings, the cut list or the templates.
// A burst of changes gives one call, about 200 ms after the first of them.
// File managers that build their menus ahead of the right-click use it to rebuild them.
class StorageWatch {
 public:
  explicit StorageWatch(std::function<void()> changed);
  ~StorageWatch();
  StorageWatch(const StorageWatch&) = delete;
  StorageWatch& operator=(const StorageWatch&) = delete;

  struct Monitors;  // the GIO side

 private:
  std::unique_ptr<Monitors> monitors_;
};

}  // namespace Hosts
