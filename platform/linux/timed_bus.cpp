#include "platform/linux/timed_bus.h"

#include "platform/linux/session_bus.h"
#include "platform/translation.h"

namespace Platform::Linux {
namespace {

using std::chrono::milliseconds;

struct Outcome {
  GAsyncResult* result = nullptr;
};

void keep(GObject*, GAsyncResult* result, gpointer outcome) {
  static_cast<Outcome*>(outcome)->result = G_ASYNC_RESULT(g_object_ref(result));
}

// Iterates `context` until the outcome arrives or `limit` has passed.
void iterate(GMainContext* context, const Outcome& outcome, milliseconds limit) {
  bool expired = false;
  GSource* timer = g_timeout_source_new(guint(limit.count()));
  g_source_set_callback(
      timer,
      +[](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &expired, nullptr);
  g_source_attach(timer, context);
  while (outcome.result == nullptr && !expired) g_main_context_iteration(context, TRUE);
  g_source_destroy(timer);
  g_source_unref(timer);
}

// Starts one asynchronous GIO operation on a main context of this call's own and waits at most
// `limit` for it; then it is cancelled and given a moment to wind up. Returns its result (to be
// unreferenced), or null when it did not finish in time (`timedOut` is then true).
template <typename Start>
GAsyncResult* within(milliseconds limit, bool& timedOut, Start start) {
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  GCancellable* cancellable = g_cancellable_new();
  auto* outcome = new Outcome;
  start(cancellable, outcome);
  iterate(context, *outcome, limit);
  timedOut = outcome->result == nullptr;
  if (timedOut) {
    g_cancellable_cancel(cancellable);
    iterate(context, *outcome, milliseconds(500));
  }
  GAsyncResult* result = outcome->result;
  // An operation that ignores its cancellable still holds `outcome` for a callback that nobody
  // will dispatch any more; it is left to it rather than freed under it.
  if (result != nullptr) delete outcome;
  g_object_unref(cancellable);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  return result;
}

std::string noAnswer(milliseconds limit) {
  const auto seconds = (limit.count() + 999) / 1000;
  return Tr::format(Tr::trn("会话总线在 %ld 秒内没有应答", "会话总线在 %ld 秒内没有应答", seconds), {std::to_string(seconds)});
}

std::string takeMessage(GError* error) {
  std::string text = error != nullptr ? error->message : "";
  if (error != nullptr) g_error_free(error);
  return text;
}

}  // namespace

GDBusConnection* sessionBusWithin(milliseconds limit, std::string& why, bool* timedOutOut) {
  if (!hasSessionBus()) {
    why = Tr::tr("没有会话总线");
    return nullptr;
  }
  bool timedOut = false;
  GAsyncResult* result = within(limit, timedOut, [](GCancellable* cancellable, Outcome* outcome) {
    g_bus_get(G_BUS_TYPE_SESSION, cancellable, keep, outcome);
  });
  GError* error = nullptr;
  GDBusConnection* bus = result != nullptr ? g_bus_get_finish(result, &error) : nullptr;
  if (result != nullptr) g_object_unref(result);
  if (bus == nullptr) why = timedOut ? noAnswer(limit) : takeMessage(error);
  else if (error != nullptr) g_error_free(error);
  if (timedOutOut != nullptr) *timedOutOut = bus == nullptr && timedOut;
  return bus;
}

bool flushWithin(GDBusConnection* bus, milliseconds limit, std::string& why) {
  bool timedOut = false;
  GAsyncResult* result = within(limit, timedOut, [bus](GCancellable* cancellable, Outcome* outcome) {
    g_dbus_connection_flush(bus, cancellable, keep, outcome);
  });
  GError* error = nullptr;
  const bool flushed = result != nullptr && g_dbus_connection_flush_finish(bus, result, &error);
  if (result != nullptr) g_object_unref(result);
  if (!flushed) why = timedOut ? noAnswer(limit) : takeMessage(error);
  return flushed;
}

std::optional<std::string> callWithin(GDBusConnection* bus, const BusMethod& method, GVariant* parameters,
                                      milliseconds limit) {
  g_variant_ref_sink(parameters);
  bool timedOut = false;
  GAsyncResult* result = within(limit, timedOut, [&](GCancellable* cancellable, Outcome* outcome) {
    g_dbus_connection_call(bus, method.name.c_str(), method.path.c_str(), method.interface.c_str(),
                           method.method.c_str(), parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, int(limit.count()),
                           cancellable, keep, outcome);
  });
  g_variant_unref(parameters);
  if (timedOut) {
    if (result != nullptr) g_object_unref(result);
    const auto seconds = (limit.count() + 999) / 1000;
    // TRANSLATORS: %s is a bus name such as org.gnome.TextEditor.
    return Tr::format(Tr::trn("%s 在 %ld 秒内没有应答", "%s 在 %ld 秒内没有应答", seconds),
                      {method.name, std::to_string(seconds)});
  }
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(bus, result, &error);
  g_object_unref(result);
  if (reply != nullptr) {
    g_variant_unref(reply);
    return std::nullopt;
  }
  if (g_dbus_error_is_remote_error(error)) g_dbus_error_strip_remote_error(error);
  return takeMessage(error);
}

}  // namespace Platform::Linux
