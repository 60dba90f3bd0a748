#include "platform/linux/bus_progress.h"

#include <gio/gio.h>

#include <cstdlib>
#include <deque>
#include <vector>
#include <string_view>

#include "platform/linux/timed_bus.h"
#include "platform/translation.h"

namespace Platform::Linux {
namespace {

using namespace std::chrono_literals;

constexpr int callLimitMs = 2000;  // one call; the bus as a whole is given busLimit
constexpr const char* notifications = "org.freedesktop.Notifications";
constexpr const char* notificationsPath = "/org/freedesktop/Notifications";
constexpr const char* jobViewServer = "org.kde.JobViewServer";
constexpr const char* jobView = "org.kde.JobViewV3";

bool onPlasma() {
  const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
  if (desktops == nullptr) return false;
  for (std::string_view rest = desktops; !rest.empty();) {
    const auto end = rest.find(':');
    if (rest.substr(0, end) == "KDE") return true;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return false;
}

GVariant* stringHint(const char* text) { return g_variant_new_string(text); }

}  // namespace

// What is on the desktop for one batch, from the first show to close(). Lives on the progress
// thread, whose main context delivers the server's signals.
class BusProgress::Shown {
 public:
  Shown(GDBusConnection* bus, const std::function<void()>& onStop) : bus_(bus), onStop_(onStop) {
    if (onPlasma() && requestJobView()) return;
    if (GVariant* reply = call(notifications, notificationsPath, notifications, "GetCapabilities", nullptr,
                               G_VARIANT_TYPE("(as)"))) {
      const char** capabilities = nullptr;
      g_variant_get(reply, "(^a&s)", &capabilities);
      for (size_t i = 0; capabilities && capabilities[i]; ++i)
        if (std::string_view(capabilities[i]) == "actions") actions_ = true;
      g_free(capabilities);
      g_variant_unref(reply);
    }
    subscribe(notifications, "ActionInvoked", notificationsPath, &Shown::onActionInvoked);
    subscribe(notifications, "NotificationClosed", notificationsPath, &Shown::onNotificationClosed);
  }

  ~Shown() {
    for (const guint subscription : subscriptions_) g_dbus_connection_signal_unsubscribe(bus_, subscription);
  }

  void show(const State& state) {
    const std::string count = std::to_string(state.done) + " / " + std::to_string(state.total);
    // TRANSLATORS: a batch's progress, as "转为 AVIF：12 / 40".
    const std::string text = state.waiting ? Tr::format(Tr::tr("%s：等待另一批转换完成…"), {state.what})
                                           : Tr::format(Tr::tr("%s：%zu / %zu"), {state.what, std::to_string(state.done),
                                                                                 std::to_string(state.total)});
    const guint32 percent = state.total > 0 ? guint32(state.done * 100 / state.total) : 0;
    if (!job_.empty()) {
      GVariantBuilder properties;
      g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
      g_variant_builder_add(&properties, "{sv}", "title", stringHint(state.what.c_str()));
      g_variant_builder_add(&properties, "{sv}", "infoMessage",
                            stringHint(state.waiting ? Tr::tr("等待另一批转换完成…") : count.c_str()));
      if (!state.waiting) g_variant_builder_add(&properties, "{sv}", "percent", g_variant_new_uint32(percent));
      // The job view's update expects no reply; without a callback none is asked for.
      g_dbus_connection_call(bus_, jobViewServer, job_.c_str(), jobView, "update",
                             g_variant_new("(a{sv})", &properties), nullptr, G_DBUS_CALL_FLAGS_NONE, callLimitMs,
                             nullptr, nullptr, nullptr);
      return;
    }
    if (dismissed_) return;  // the user closed it: not brought back
    g_autofree char* body = g_markup_escape_text(text.c_str(), -1);
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    if (actions_) {
      g_variant_builder_add(&actions, "s", "stop");
      g_variant_builder_add(&actions, "s", Tr::tr("停止"));
    }
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    if (!state.waiting) g_variant_builder_add(&hints, "{sv}", "value", g_variant_new_int32(gint32(percent)));
    g_variant_builder_add(&hints, "{sv}", "transient", g_variant_new_boolean(true));
    // Shown until closed: it goes when the work ends.
    GVariant* reply = call(notifications, notificationsPath, notifications, "Notify",
                           g_variant_new("(susssasa{sv}i)", "Tandrel", id_, "", "Tandrel", body, &actions, &hints, 0),
                           G_VARIANT_TYPE("(u)"));
    if (reply != nullptr) {
      g_variant_get(reply, "(u)", &id_);
      g_variant_unref(reply);
    }
  }

  void close() {
    if (!job_.empty()) {
      GVariant* reply = call(jobViewServer, job_.c_str(), jobView, "terminate",
                             g_variant_new("(usa{sv})", 0u, "", nullptr), nullptr);
      if (reply) g_variant_unref(reply);
    } else if (id_ != 0 && !dismissed_) {
      GVariant* reply = call(notifications, notificationsPath, notifications, "CloseNotification",
                             g_variant_new("(u)", id_), nullptr);
      if (reply) g_variant_unref(reply);
    }
  }

 private:
  using Handler = void (Shown::*)(GVariant* parameters);

  // A server that let one call run out of time is not asked again: the end of the work would
  // otherwise wait for it once more.
  GVariant* call(const char* name, const char* path, const char* interface, const char* method,
                 GVariant* parameters, const GVariantType* replyType) {
    if (silent_) {
      if (parameters != nullptr) g_variant_unref(g_variant_ref_sink(parameters));
      return nullptr;
    }
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus_, name, path, interface, method, parameters, replyType,
                                                  G_DBUS_CALL_FLAGS_NONE, callLimitMs, nullptr, &error);
    if (error != nullptr) {
      silent_ = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT);
      g_error_free(error);
    }
    return reply;
  }

  bool requestJobView() {
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "application-display-name", stringHint("Tandrel"));
    g_variant_builder_add(&hints, "{sv}", "application-icon-name", stringHint("image-x-generic"));
    g_variant_builder_add(&hints, "{sv}", "immediate", g_variant_new_boolean(true));
    constexpr gint32 killable = 1;  // the view offers a cancel
    GVariant* reply = call(jobViewServer, "/JobViewServer", "org.kde.JobViewServerV2", "requestView",
                           g_variant_new("(sia{sv})", "tandrel", killable, &hints), G_VARIANT_TYPE("(o)"));
    if (reply == nullptr) return false;
    const char* path = nullptr;
    g_variant_get(reply, "(&o)", &path);
    if (std::string_view(path) != "/") job_ = path;
    g_variant_unref(reply);
    if (job_.empty()) return false;
    subscribe(jobView, "cancelRequested", job_.c_str(), &Shown::onCancel);
    return true;
  }

  // The sender is left open: a well-known name is not what a signal's sender field carries.
  // The object path and the notification id say whose signal it is.
  void subscribe(const char* interface, const char* signal, const char* path, Handler handler) {
    handlers_.push_back({this, handler});
    subscriptions_.push_back(g_dbus_connection_signal_subscribe(
        bus_, nullptr, interface, signal, path, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        +[](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
            gpointer target) {
          const auto* bound = static_cast<const Bound*>(target);
          (bound->shown->*bound->handler)(parameters);
        },
        &handlers_.back(), nullptr));
  }

  void onCancel(GVariant*) { onStop_(); }

  void onActionInvoked(GVariant* parameters) {
    guint32 id = 0;
    const char* key = nullptr;
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) return;
    g_variant_get(parameters, "(u&s)", &id, &key);
    if (id != 0 && id == id_ && std::string_view(key) == "stop") onStop_();
  }

  void onNotificationClosed(GVariant* parameters) {
    guint32 id = 0, reason = 0;
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) return;
    g_variant_get(parameters, "(uu)", &id, &reason);
    if (id != 0 && id == id_) dismissed_ = true;
  }

  struct Bound {
    Shown* shown;
    Handler handler;
  };

  GDBusConnection* bus_;
  const std::function<void()>& onStop_;
  std::string job_;  // the job view's object path, on Plasma
  guint32 id_ = 0;   // the notification's id, elsewhere
  bool actions_ = false, dismissed_ = false, silent_ = false;
  std::deque<Bound> handlers_;  // addresses stay put as they are added
  std::vector<guint> subscriptions_;
};

BusProgress::BusProgress(std::function<void()> onStop, Timing timing)
    : onStop_(std::move(onStop)), timing_(timing) {}

BusProgress::~BusProgress() { end(); }

void BusProgress::update(State next) {
  std::lock_guard lock(mutex_);
  if (ended_) return;
  next.version = state_.version + 1;
  state_ = std::move(next);
  if (!started_) {
    started_ = true;
    begun_ = std::chrono::steady_clock::now();
    thread_ = std::thread([this] { run(); });
  }
  changed_.notify_all();
}

void BusProgress::advance(const std::string& what, size_t done, size_t total) {
  update({what, done, total, false, 0});
}

void BusProgress::waiting(const std::string& what) { update({what, 0, 0, true, 0}); }

void BusProgress::end() {
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
    changed_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
}

void BusProgress::run() {
  {
    std::unique_lock lock(mutex_);
    if (changed_.wait_until(lock, begun_ + timing_.delay, [this] { return ended_; })) return;
  }
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  std::string why;
  if (GDBusConnection* bus = sessionBusWithin(busLimit, why)) {
    {
      Shown shown(bus, onStop_);
      unsigned shownVersion = 0;
      std::chrono::steady_clock::time_point shownAt{};
      for (;;) {
        while (g_main_context_iteration(context, false)) {
        }
        State now;
        {
          std::unique_lock lock(mutex_);
          if (ended_) break;
          now = state_;
        }
        const auto at = std::chrono::steady_clock::now();
        if (now.version != shownVersion && at - shownAt >= timing_.interval) {
          shown.show(now);
          shownVersion = now.version;
          shownAt = at;
        }
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 100ms, [this] { return ended_; });
      }
      shown.close();
      flushWithin(bus, busLimit, why);
    }
    // Signals already queued for the handlers are dropped with the context.
    while (g_main_context_iteration(context, false)) {
    }
    g_object_unref(bus);
  }
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
}

}  // namespace Platform::Linux
