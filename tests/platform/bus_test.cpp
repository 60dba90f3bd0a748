// Cases that talk to a session bus. They run together under dbus-run-session, on a private bus,
// with the services they need standing in from this process.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/linux/alert.h"
#include "platform/linux/work_queues.h"
#include "platform/linux/workspace.h"
#include "platform/recording.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Call {
  std::string method;
  GVariant* parameters;  // owned by the service
};

// A service on the session bus under `name`, with one object answering `interface` (introspection
// XML). It records every call and answers with `reply(method)` (nullptr for no values).
class StandInService {
 public:
  using Reply = std::function<GVariant*(const std::string& method)>;

  StandInService(std::string name, std::string objectPath, std::string interface, Reply reply)
      : name_(std::move(name)), path_(std::move(objectPath)), xml_(std::move(interface)), reply_(std::move(reply)) {
    thread_ = std::thread([this] { serve(); });
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 5s, [this] { return ready_; });
  }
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
  // Waits, at most five seconds, for a call of `method`.
  std::optional<GVariant*> waitFor(const std::string& method) {
    std::unique_lock lock(mutex_);
    std::optional<GVariant*> found;
    changed_.wait_for(lock, 5s, [&] {
      for (const auto& call : calls_)
        if (call.method == method) found = call.parameters;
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

 private:
  void serve() {
    context_ = g_main_context_new();
    g_main_context_push_thread_default(context_);
    loop_ = g_main_loop_new(context_, false);

    // A connection of its own, so that the code under test talks to it across the bus.
    char* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    GDBusConnection* connection =
        address ? g_dbus_connection_new_for_address_sync(
                      address,
                      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                      nullptr, nullptr, nullptr)
                : nullptr;
    g_free(address);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml_.c_str(), nullptr);
    bool owned = false;
    if (connection && node) {
      static const GDBusInterfaceVTable vtable = {&StandInService::onCall, nullptr, nullptr, {}};
      g_dbus_connection_register_object(connection, path_.c_str(), node->interfaces[0], &vtable, this, nullptr,
                                        nullptr);
      GVariant* answer = g_dbus_connection_call_sync(
          connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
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

    if (node) g_dbus_node_info_unref(node);
    if (connection) {
      g_dbus_connection_close_sync(connection, nullptr, nullptr);
      g_object_unref(connection);
    }
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }

  static void onCall(GDBusConnection*, const char*, const char*, const char*, const char* method,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    auto* service = static_cast<StandInService*>(self);
    {
      std::lock_guard lock(service->mutex_);
      service->calls_.push_back({method, g_variant_ref(parameters)});
      service->changed_.notify_all();
    }
    g_dbus_method_invocation_return_value(invocation, service->reply_(method));
  }

  std::string name_, path_, xml_;
  Reply reply_;
  std::thread thread_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool ready_ = false, owned_ = false;
  std::vector<Call> calls_;
};

std::vector<std::string> strings(GVariant* array) {
  std::vector<std::string> result;
  GVariantIter iter;
  g_variant_iter_init(&iter, array);
  const char* value = nullptr;
  while (g_variant_iter_next(&iter, "&s", &value)) result.push_back(value);
  return result;
}

std::string uri(const fs::path& path) {
  char* text = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string result = text ? text : "";
  g_free(text);
  return result;
}

std::vector<std::string> shownPaths(GVariant* showItems) {
  GVariant* uris = g_variant_get_child_value(showItems, 0);
  std::vector<std::string> paths;
  for (const auto& text : strings(uris)) {
    char* path = g_filename_from_uri(text.c_str(), nullptr, nullptr);
    paths.push_back(path ? path : "not a file URI: " + text);
    g_free(path);
  }
  g_variant_unref(uris);
  return paths;
}

const char* const fileManagerInterface = R"(<node><interface name="org.freedesktop.FileManager1">
                                              <method name="ShowItems"><arg type="as" direction="in"/>
                                                <arg type="s" direction="in"/></method>
                                            </interface></node>)";

TEST(SessionBus, RevealAsksTheFileManagerToShowTheItems) {
  StandInService fileManager("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", fileManagerInterface,
                             [](const std::string&) { return nullptr; });
  ASSERT_TRUE(fileManager.ready());

  TestSupport::TempDir dir;
  const std::vector<fs::path> items = {dir / "新文件 1.txt", dir / "it's\nodd & <x>.txt", dir / "-dash"};
  for (const auto& item : items) TestSupport::writeFile(item, "x");
  Platform::Linux::WorkQueues queues;
  Platform::Linux::Workspace(queues).reveal(items);

  const auto call = fileManager.waitFor("ShowItems");
  ASSERT_TRUE(call);
  EXPECT_EQ(shownPaths(*call), (std::vector<std::string>{items[0], items[1], items[2]}));
  const char* startupId = nullptr;
  g_variant_get_child(*call, 1, "&s", &startupId);
  EXPECT_STREQ(startupId, "");
}

// Nemo, Caja and Thunar answer ShowItems with one more window each time, so items made from their
// menus are not revealed; GNOME Files and Dolphin select them in the window the user clicked in.
TEST(SessionBus, RevealAsksOnlyTheFileManagersThatSelectInTheirOpenWindow) {
  StandInService fileManager("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", fileManagerInterface,
                             [](const std::string&) { return nullptr; });
  ASSERT_TRUE(fileManager.ready());

  TestSupport::TempDir dir;
  Platform::Linux::WorkQueues queues;
  for (const std::string host : {"nemo", "nautilus", "caja", "thunar", "dolphin", ""}) {
    const auto item = dir / ("made from " + host);
    TestSupport::writeFile(item, "x");
    Platform::Linux::Workspace(queues, Platform::Linux::revealsFrom(host)).reveal({item});
  }
  const auto last = dir / "made from ";
  ASSERT_TRUE(fileManager.waitFor("ShowItems"));
  std::vector<std::string> shown;
  for (int tries = 0; tries < 100 && (shown.empty() || shown.back() != last); ++tries) {
    std::this_thread::sleep_for(20ms);
    shown.clear();
    for (GVariant* call : fileManager.callsOf("ShowItems"))
      for (const auto& path : shownPaths(call)) shown.push_back(path);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{dir / "made from nautilus", dir / "made from dolphin", last}));
}

TEST(SessionBus, AnAlertAlsoBecomesADesktopNotification) {
  StandInService notifications(
      "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
      R"(<node><interface name="org.freedesktop.Notifications">
           <method name="Notify"><arg type="s" direction="in"/><arg type="u" direction="in"/>
             <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="s" direction="in"/>
             <arg type="as" direction="in"/><arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
             <arg type="u" direction="out"/></method>
           <method name="GetCapabilities"><arg type="as" direction="out"/></method>
           <method name="GetServerInformation"><arg type="s" direction="out"/><arg type="s" direction="out"/>
             <arg type="s" direction="out"/><arg type="s" direction="out"/></method>
           <method name="CloseNotification"><arg type="u" direction="in"/></method>
         </interface></node>)",
      [](const std::string& method) -> GVariant* {
        if (method == "Notify") return g_variant_new("(u)", 7u);
        if (method == "GetCapabilities") {
          const char* capabilities[] = {"body", "body-markup"};
          return g_variant_new("(^as)", capabilities);
        }
        if (method == "GetServerInformation") return g_variant_new("(ssss)", "stand-in", "tandrel", "1", "1.2");
        return nullptr;
      });
  ASSERT_TRUE(notifications.ready());
  setenv("DISPLAY", ":31999", 1);  // a graphical session, as far as the alert can tell

  testing::internal::CaptureStderr();
  Platform::Linux::Alert().show("Tandrel", "-“a&b <1>.png”无法读取");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Tandrel: -“a&b <1>.png”无法读取\n");

  const auto call = notifications.waitFor("Notify");
  ASSERT_TRUE(call);
  const char *application = nullptr, *summary = nullptr, *body = nullptr;
  g_variant_get_child(*call, 0, "&s", &application);
  g_variant_get_child(*call, 3, "&s", &summary);
  g_variant_get_child(*call, 4, "&s", &body);
  EXPECT_STREQ(application, "Tandrel");
  EXPECT_STREQ(summary, "Tandrel");
  EXPECT_STREQ(body, "-“a&amp;b &lt;1&gt;.png”无法读取");
}

// A D-Bus activated terminal is started by the bus, where no working directory can reach it, so it
// is asked to open the folder instead.
TEST(SessionBus, ABusActivatedTerminalIsAskedToOpenTheFolder) {
  StandInService terminal("org.tandrel.StandInTerminal", "/org/tandrel/StandInTerminal",
                          R"(<node><interface name="org.freedesktop.Application">
                               <method name="Activate"><arg type="a{sv}" direction="in"/></method>
                               <method name="Open"><arg type="as" direction="in"/>
                                 <arg type="a{sv}" direction="in"/></method>
                             </interface></node>)",
                          [](const std::string&) { return nullptr; });
  ASSERT_TRUE(terminal.ready());

  TestSupport::TempDir dir;
  const fs::path desktopFile = dir / "org.tandrel.StandInTerminal.desktop";
  PlatformTest::writeDesktopFile(desktopFile, "Name=Terminal\nCategories=TerminalEmulator;\nDBusActivatable=true\nExec=" +
                                                  PlatformTest::recorderProgram().string() + "\n");
  const fs::path folder = dir / "终端 here";
  fs::create_directories(folder);

  Platform::Linux::WorkQueues queues;
  std::optional<std::string> result = "completion never ran";
  Platform::Linux::Workspace(queues).open({folder}, desktopFile.string(),
                                          [&](const std::optional<std::string>& error) { result = error; });
  queues.runUntilIdle();
  EXPECT_EQ(result, std::nullopt);

  const auto call = terminal.waitFor("Open");
  ASSERT_TRUE(call);
  GVariant* uris = g_variant_get_child_value(*call, 0);
  EXPECT_EQ(strings(uris), std::vector<std::string>{uri(folder)});
  g_variant_unref(uris);
}

}  // namespace
