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

// Dispatches what the bus delivered, for at most `budget`: a server that floods the bus with
// signals for other notifications must not keep the loop from the work's updates and its end.
void dispatchFor(GMainContext* context, std::chrono::milliseconds budget) {
  const auto until = std::chrono::steady_clock::now() + budget;
  while (std::chrono::steady_clock::now() < until && g_main_context_iteration(context, false)) {
  }
}

}  // namespace

// What is on the desktop for one batch, from the first show to finish(). Lives on the progress
// thread, whose main context delivers the server's signals.
class BusProgress::Shown {
 public:
  Shown(GDBusConnection* bus, const std::function<void()>& onStop, std::chrono::milliseconds lasting)
      : bus_(bus), onStop_(onStop), lasting_(lasting) {
    if (onPlasma() && requestJobView()) return;
    // Asked first: a server started by the bus on demand has its unique name after this call.
    if (GVariant* reply = call(notifications, notificationsPath, notifications, "GetCapabilities", nullptr,
                               G_VARIANT_TYPE("(as)"))) {
      const char** capabilities = nullptr;
      g_variant_get(reply, "(^a&s)", &capabilities);
      for (size_t i = 0; capabilities && capabilities[i]; ++i) {
        const std::string_view capability = capabilities[i];
        if (capability == "actions") actions_ = true;
        if (capability == "body") body_ = true;
      }
      g_free(capabilities);
      g_variant_unref(reply);
    }
    if (GVariant* reply = call(notifications, notificationsPath, notifications, "GetServerInformation", nullptr,
                               G_VARIANT_TYPE("(ssss)"))) {
      const char* name = nullptr;
      g_variant_get_child(reply, 0, "&s", &name);
      // xfce4-notifyd draws a notification with a value as a bare bar: no summary, no body, no
      // actions. The count stays in the body there, and the stop stays reachable.
      bar_ = std::string_view(name) != "Xfce Notify Daemon";
      g_variant_unref(reply);
    }
    server_ = ownerOf(notifications);
    // Without the server's unique name nobody's stop could be told from the server's own.
    if (server_.empty()) actions_ = false;
    subscribe(notifications, "ActionInvoked", notificationsPath, &Shown::onActionInvoked);
    subscribe(notifications, "NotificationClosed", notificationsPath, &Shown::onNotificationClosed);
  }

  ~Shown() {
    for (const guint subscription : subscriptions_) g_dbus_connection_signal_unsubscribe(bus_, subscription);
  }

  void show(const State& state) {
    const guint32 percent = state.total > 0 ? guint32(state.done * 100 / state.total) : 0;
    if (!job_.empty()) {
      GVariantBuilder properties;
      g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
      g_variant_builder_add(&properties, "{sv}", "title", stringHint(state.what.c_str()));
      const std::string count = std::to_string(state.done) + " / " + std::to_string(state.total);
      g_variant_builder_add(&properties, "{sv}", "infoMessage",
                            stringHint(state.waiting ? Tr::tr("等待另一批转换完成…") : count.c_str()));
      if (!state.waiting) g_variant_builder_add(&properties, "{sv}", "percent", g_variant_new_uint32(percent));
      send(jobViewServer, job_.c_str(), jobView, "update", g_variant_new("(a{sv})", &properties));
      return;
    }
    if (dismissed_ || gaveUp_) return;  // closed by the user, or a server we lost track of
    // TRANSLATORS: a batch's progress, as "转为 AVIF：12 / 40".
    const std::string text = state.waiting ? Tr::format(Tr::tr("%s：等待另一批转换完成…"), {state.what})
                                           : Tr::format(Tr::tr("%s：%zu / %zu"), {state.what, std::to_string(state.done),
                                                                                 std::to_string(state.total)});
    g_autofree char* body = g_markup_escape_text(text.c_str(), -1);
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    if (actions_) {
      g_variant_builder_add(&actions, "s", "stop");
      g_variant_builder_add(&actions, "s", Tr::tr("停止"));
    }
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    if (!state.waiting && bar_) g_variant_builder_add(&hints, "{sv}", "value", g_variant_new_int32(gint32(percent)));
    g_variant_builder_add(&hints, "{sv}", "transient", g_variant_new_boolean(true));
    // It expires unless renewed, so that it goes even when its close never arrives: a server
    // that answered late, or with a reply that carried no id we could close.
    GVariant* reply = call(notifications, notificationsPath, notifications, "Notify",
                           g_variant_new("(susssasa{sv}i)", "Tandrel", id_, "", body_ ? "Tandrel" : text.c_str(),
                                         body_ ? body : "", &actions, &hints, gint32(lasting_.count())),
                           G_VARIANT_TYPE("(u)"));
    if (reply == nullptr) {
      // Another Notify without the id would add a notification rather than replace this one.
      gaveUp_ = true;
      return;
    }
    g_variant_get(reply, "(u)", &id_);
    g_variant_unref(reply);
  }

  // Ends what is shown, without waiting for the server: the job view with the work's last count
  // (sent again when `last` was not shown yet) and how it ended; the notification closed.
  void finish(const State& last, bool lastShown, const std::string& failure) {
    if (!job_.empty()) {
      if (!lastShown) show(last);
      // A failure is told as such even when it came before the last count did (a send that failed).
      // A cancel that came while the last items were being made still ends as cancelled: the run
      // exits as stopped, and the view must not say Finished.
      const bool stopped = failure.empty() && (cancelled_ || last.waiting || last.done < last.total);
      // KIO's codes: the user cancelled (the view goes without a word), or an error of the job's
      // own, whose text the view shows.
      constexpr guint32 cancelled = 1, failedWithText = 100;
      const guint32 code = stopped ? cancelled : failure.empty() ? 0 : failedWithText;
      send(jobViewServer, job_.c_str(), jobView, "terminate",
           g_variant_new("(usa{sv})", code, stopped ? "" : failure.c_str(), nullptr));
    } else if (id_ != 0 && !dismissed_) {
      send(notifications, notificationsPath, notifications, "CloseNotification", g_variant_new("(u)", id_));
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

  // A call that asks for no reply: queued at once, put on the wire by the flush at the end.
  void send(const char* name, const char* path, const char* interface, const char* method, GVariant* parameters) {
    g_dbus_connection_call(bus_, name, path, interface, method, parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                           nullptr, nullptr, nullptr);
  }

  // The unique name that owns `name` now, the one its signals carry as their sender.
  std::string ownerOf(const char* name) {
    std::string owner;
    if (GVariant* reply = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "GetNameOwner", g_variant_new("(s)", name), G_VARIANT_TYPE("(s)"))) {
      const char* unique = nullptr;
      g_variant_get(reply, "(&s)", &unique);
      owner = unique;
      g_variant_unref(reply);
    }
    return owner;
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
    server_ = ownerOf(jobViewServer);
    // A view whose cancel nobody could tell from another program's is still shown.
    if (!server_.empty()) subscribe(jobView, "cancelRequested", job_.c_str(), &Shown::onCancel);
    return true;
  }

  // Signals of the server alone: anyone on the bus may send one with the same path and id.
  void subscribe(const char* interface, const char* signal, const char* path, Handler handler) {
    if (server_.empty()) return;
    handlers_.push_back({this, handler});
    subscriptions_.push_back(g_dbus_connection_signal_subscribe(
        bus_, server_.c_str(), interface, signal, path, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        +[](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
            gpointer target) {
          const auto* bound = static_cast<const Bound*>(target);
          (bound->shown->*bound->handler)(parameters);
        },
        &handlers_.back(), nullptr));
  }

  void onCancel(GVariant*) {
    cancelled_ = true;
    onStop_();
  }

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
  bool cancelled_ = false;  // the view's own cancel was taken
  std::chrono::milliseconds lasting_;
  std::string job_;     // the job view's object path, on Plasma
  std::string server_;  // the unique name of the server that shows the progress
  guint32 id_ = 0;      // the notification's id, elsewhere
  bool actions_ = false, body_ = false, bar_ = true;
  bool dismissed_ = false, silent_ = false, gaveUp_ = false;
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

void BusProgress::failed(const std::string& why) {
  std::lock_guard lock(mutex_);
  failure_ = why;
}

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
      Shown shown(bus, onStop_, timing_.lasting);
      unsigned shownVersion = 0;
      std::chrono::steady_clock::time_point shownAt{};
      for (;;) {
        dispatchFor(context, 50ms);
        State now;
        {
          std::unique_lock lock(mutex_);
          if (ended_) break;
          now = state_;
        }
        const auto at = std::chrono::steady_clock::now();
        const bool changed = now.version != shownVersion && at - shownAt >= timing_.interval;
        // Work that stays on one long step renews what is shown before it expires.
        const bool fading = shownVersion != 0 && at - shownAt >= timing_.lasting / 2;
        if (changed || fading) {
          shown.show(now);
          shownVersion = now.version;
          shownAt = at;
        }
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 100ms, [this] { return ended_; });
      }
      State last;
      std::string failure;
      {
        std::lock_guard lock(mutex_);
        last = state_;
        failure = failure_;
      }
      shown.finish(last, last.version == shownVersion, failure);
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
