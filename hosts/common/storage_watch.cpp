#include "hosts/common/storage_watch.h"

#include <gio/gio.h>

#include <exception>
#include <utility>

#include "storage/paths.h"

namespace Hosts {

struct StorageWatch::Monitors {
  std::function<void()> changed;
  GFileMonitor* root = nullptr;       // config.json, cut.json and the template folder itself
  GFileMonitor* templates = nullptr;  // the templates in it
  GMainContext* context = nullptr;    // where the monitors deliver, and the quiet time runs
  GSource* quietTime = nullptr;       // pending after a change, until `changed` is called

  ~Monitors() {
    if (quietTime != nullptr) {
      g_source_destroy(quietTime);
      g_source_unref(quietTime);
    }
    if (context != nullptr) g_main_context_unref(context);
    for (GFileMonitor* monitor : {root, templates}) {
      if (monitor == nullptr) continue;
      g_signal_handlers_disconnect_by_data(monitor, this);
      g_file_monitor_cancel(monitor);
      g_object_unref(monitor);
    }
  }
};

namespace {

bool menuSource(GFile* file) {
  if (file == nullptr) return false;
  char* name = g_file_get_basename(file);
  bool source = false;
  if (name != nullptr)
    for (const auto& path : {Paths::config(), Paths::cut(), Paths::templates()}) source |= path.filename() == name;
  g_free(name);
  return source;
}

// Changes come in bursts (a save is several events, an editor appends line by line); one menu
// rebuild after the burst is enough, and a rebuild per event keeps the file manager busy.
constexpr guint quietMilliseconds = 200;

gboolean quietTimeOver(gpointer data) {
  auto* monitors = static_cast<StorageWatch::Monitors*>(data);
  g_source_unref(std::exchange(monitors->quietTime, nullptr));
  try {
    monitors->changed();
  } catch (...) {
    // A file manager's main loop is no place for an exception; the next change tries again.
  }
  return G_SOURCE_REMOVE;
}

// Calls `changed` once, 200 ms after the first of a burst of changes; the others in that time
// are covered by the same call.
void notify(StorageWatch::Monitors* monitors) {
  if (monitors->quietTime != nullptr) return;
  monitors->quietTime = g_timeout_source_new(quietMilliseconds);
  g_source_set_callback(monitors->quietTime, quietTimeOver, monitors, nullptr);
  g_source_attach(monitors->quietTime, monitors->context);
}

// The storage folder also holds the log, written on every action: only the three names count.
// A save renames a temporary over the file, which shows as a move onto the name.
void rootChanged(GFileMonitor*, GFile* file, GFile* other, GFileMonitorEvent, gpointer data) {
  if (menuSource(file) || menuSource(other)) notify(static_cast<StorageWatch::Monitors*>(data));
}

void templatesChanged(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent event, gpointer data) {
  if (event != G_FILE_MONITOR_EVENT_CHANGES_DONE_HINT && event != G_FILE_MONITOR_EVENT_ATTRIBUTE_CHANGED)
    notify(static_cast<StorageWatch::Monitors*>(data));
}

GFileMonitor* watch(const std::filesystem::path& folder, GCallback callback, StorageWatch::Monitors* monitors) {
  GFile* file = g_file_new_for_path(folder.c_str());
  GFileMonitor* monitor = g_file_monitor_directory(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
  g_object_unref(file);
  if (monitor != nullptr) g_signal_connect(monitor, "changed", callback, monitors);
  return monitor;
}

}  // namespace

StorageWatch::StorageWatch(std::function<void()> changed) : monitors_(std::make_unique<Monitors>()) {
  monitors_->changed = std::move(changed);
  // File monitors deliver to the thread-default context of the thread that makes them.
  monitors_->context = g_main_context_ref_thread_default();
  monitors_->root = watch(Paths::root(), G_CALLBACK(rootChanged), monitors_.get());
  monitors_->templates = watch(Paths::templates(), G_CALLBACK(templatesChanged), monitors_.get());
}

StorageWatch::~StorageWatch() = default;

}  // namespace Hosts
