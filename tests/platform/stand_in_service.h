#pragma once
// A stand-in for a desktop service on the session bus, served from a thread of the test.

#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace TestSupport {

// The notification server's interface, as the desktop's servers speak it.
inline constexpr const char* notificationsInterface = R"(<node><interface name="org.freedesktop.Notifications">
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  <method name="GetServerInformation"><arg type="s" direction="out"/><arg type="s" direction="out"/>
    <arg type="s" direction="out"/><arg type="s" direction="out"/></method>
  <method name="Notify"><arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/></method>
  <method name="CloseNotification"><arg type="u" direction="in"/></method>
  <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
</interface></node>)";

struct Call {
  std::string path;
  std::string method;
  GVariant* parameters;  // owned by the service
};

// Owns `name` on the session bus and serves objects there, each a path and the introspection XML
// of its one interface. It records every call and answers with `reply(method)` (nullptr for no
// values, or an error for a method that has some).
class StandInService {
 public:
  using Reply = std::function<GVariant*(const std::string& method)>;
  struct Object {
    std::string path, xml;
  };

  StandInService(std::string name, std::vector<Object> objects, Reply reply)
      : name_(std::move(name)), objects_(std::move(objects)), reply_(std::move(reply)) {
    thread_ = std::thread([this] { serve(); });
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(5), [this] { return ready_; });
  }
  StandInService(std::string name, std::string objectPath, std::string interface, Reply reply)
      : StandInService(std::move(name), {{std::move(objectPath), std::move(interface)}}, std::move(reply)) {}
  ~StandInService() {
    if (loop_) g_main_context_invoke(context_, [](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      }, loop_);
    thread_.join();
    for (auto& call : calls_) g_variant_unref(call.parameters);
  }

  bool ready() {
    std::lock_guard lock(mutex_);
    return owned_;
  }
  // Waits, at most `limit`, for the `n`th call of `method` (counted from 1).
  std::optional<GVariant*> waitFor(const std::string& method, size_t n = 1,
                                   std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    std::unique_lock lock(mutex_);
    std::optional<GVariant*> found;
    changed_.wait_for(lock, limit, [&] {
      size_t seen = 0;
      for (const auto& call : calls_)
        if (call.method == method && ++seen == n) found = call.parameters;
      return found.has_value();
    });
    return found;
  }
  // The parameters of every call of `method` so far, in the order they came.
  std::vector<GVariant*> callsOf(const std::string& method) {
    std::lock_guard lock(mutex_);
    std::vector<GVariant*> found;
    for (const auto& call : calls_)
      if (call.method == method) found.push_back(call.parameters);
    return found;
  }
  // The calls so far, in order.
  std::vector<Call> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  // Emits a signal from the object at `path`, to everyone.
  void emit(const std::string& path, const std::string& interface, const std::string& signal, GVariant* parameters) {
    g_dbus_connection_emit_signal(connection_, nullptr, path.c_str(), interface.c_str(), signal.c_str(), parameters,
                                  nullptr);
    g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
  }

 private:
  void serve() {
    context_ = g_main_context_new();
    g_main_context_push_thread_default(context_);
    loop_ = g_main_loop_new(context_, false);

    // A connection of its own, so that the code under test talks to it across the bus.
    char* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    connection_ = address ? g_dbus_connection_new_for_address_sync(
                                address,
                                static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                nullptr, nullptr, nullptr)
                          : nullptr;
    g_free(address);
    std::vector<GDBusNodeInfo*> nodes;
    bool owned = false;
    if (connection_) {
      static const GDBusInterfaceVTable vtable = {&StandInService::onCall, nullptr, nullptr, {}};
      for (const auto& object : objects_) {
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(object.xml.c_str(), nullptr);
        if (node == nullptr) continue;
        nodes.push_back(node);
        g_dbus_connection_register_object(connection_, object.path.c_str(), node->interfaces[0], &vtable, this,
                                          nullptr, nullptr);
      }
      GVariant* answer = g_dbus_connection_call_sync(
          connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
          g_variant_new("(su)", name_.c_str(), 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
          G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
      if (answer) {
        guint32 result = 0;
        g_variant_get(answer, "(u)", &result);
        owned = result == 1;  // primary owner
        g_variant_unref(answer);
      }
    }
    {
      std::lock_guard lock(mutex_);
      ready_ = true;
      owned_ = owned;
      changed_.notify_all();
    }
    if (owned) g_main_loop_run(loop_);

    for (GDBusNodeInfo* node : nodes) g_dbus_node_info_unref(node);
    if (connection_) {
      g_dbus_connection_close_sync(connection_, nullptr, nullptr);
      g_object_unref(connection_);
    }
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }

  static void onCall(GDBusConnection*, const char*, const char* path, const char*, const char* method,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    auto* service = static_cast<StandInService*>(self);
    {
      std::lock_guard lock(service->mutex_);
      service->calls_.push_back({path, method, g_variant_ref(parameters)});
      service->changed_.notify_all();
    }
    GVariant* reply = service->reply_(method);
    const GDBusMethodInfo* info = g_dbus_method_invocation_get_method_info(invocation);
    // A method the stand-in has no answer for fails, as an unimplemented one of a real server
    // does; GDBus would otherwise send no reply at all and leave the caller to time out.
    if (reply == nullptr && info != nullptr && info->out_args != nullptr && info->out_args[0] != nullptr)
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.NotSupported",
                                                 "the stand-in has no answer");
    else
      g_dbus_method_invocation_return_value(invocation, reply);
  }

  std::string name_;
  std::vector<Object> objects_;
  Reply reply_;
  std::thread thread_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* connection_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool ready_ = false, owned_ = false;
  std::vector<Call> calls_;
};

}  // namespace TestSupport
