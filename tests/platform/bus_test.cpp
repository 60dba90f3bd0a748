// Cases that talk to a session bus. They run together under dbus-run-session, on a private bus,
// with the services they need standing in from this process.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/linux/alert.h"
#include "platform/linux/work_queues.h"
#include "platform/linux/launcher.h"
#include "platform/recording.h"
#include "platform/stand_in_service.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using TestSupport::StandInService;

// The array stays the caller's. "&s" lends pointers into the variant without copying, so each
// string is copied into the result before the variant can go away.
std::vector<std::string> strings(GVariant* array) {
  std::vector<std::string> result;
  GVariantIter iter;
  g_variant_iter_init(&iter, array);
  const char* value = nullptr;
  while (g_variant_iter_next(&iter, "&s", &value)) result.push_back(value);
  return result;
}

// Percent-encodes what a URI can't hold, a space as %20 for example. A path that can't be
// converted, such as a relative one, gives an empty string.
std::string uri(const fs::path& path) {
  char* text = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string result = text ? text : "";
  g_free(text);
  return result;
}

std::vector<std::string> shownPaths(GVariant* showItems) {
  // ShowItems takes the URIs first and a startup ID second. Reading a child returns a new
  // reference, hence the unref at the end.
  GVariant* uris = g_variant_get_child_value(showItems, 0);
  std::vector<std::string> paths;
  for (const auto& text : strings(uris)) {
    char* path = g_filename_from_uri(text.c_str(), nullptr, nullptr);
    // A URI that doesn't decode to a path is kept as readable text, so a failed comparison shows
    // what was sent.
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
  // Non-ASCII text, a space, a quote, a line break, markup characters and a leading dash all have
  // to survive the trip into a URI and back.
  const std::vector<fs::path> items = {dir / "新文件 1.txt", dir / "it's\nodd & <x>.txt", dir / "-dash"};
  for (const auto& item : items) TestSupport::writeFile(item, "x");
  Platform::Linux::WorkQueues queues;
  Platform::Linux::Launcher(queues).reveal(items);

  const auto call = fileManager.waitFor("ShowItems");
  ASSERT_TRUE(call);
  EXPECT_EQ(shownPaths(*call), (std::vector<std::string>{items[0], items[1], items[2]}));
  const char* startupId = nullptr;
  // The startup ID is required by the signature but expected to be empty. The pointer is borrowed
  // from the recorded call.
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
  // The order matters: the empty host comes last and does reveal, so its item marks the end of the
  // run. A wrong call for "nemo", "caja" or "thunar" should have been recorded by the time it
  // shows up.
  for (const std::string host : {"nemo", "nautilus", "caja", "thunar", "dolphin", ""}) {
    const auto item = dir / ("made from " + host);
    TestSupport::writeFile(item, "x");
    Platform::Linux::Launcher(queues, Platform::Linux::revealsFrom(host)).reveal({item});
  }
  const auto last = dir / "made from ";
  ASSERT_TRUE(fileManager.waitFor("ShowItems"));
  std::vector<std::string> shown;
  // Polls for at most 100 times 20 ms, about two seconds. The list is rebuilt from all recorded
  // calls in each round, so paths don't pile up twice.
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
      "org.freedesktop.Notifications", "/org/freedesktop/Notifications", TestSupport::notificationsInterface,
      [](const std::string& method) -> GVariant* {
        // Notify has to answer with a notification number; its value plays no part in the checks.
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
  // Notify's arguments start with application name, replaced ID, icon, summary and body, which
  // gives the positions 0, 3 and 4. The strings are borrowed from the call.
  g_variant_get_child(*call, 0, "&s", &application);
  g_variant_get_child(*call, 3, "&s", &summary);
  g_variant_get_child(*call, 4, "&s", &body);
  EXPECT_STREQ(application, "Tandrel");
  EXPECT_STREQ(summary, "Tandrel");
  // Standard error gets the text as written, while the body is escaped because notification
  // servers may read it as markup. The leading dash has to arrive as text too, not be taken for an
  // option.
  EXPECT_STREQ(body, "-“a&amp;b &lt;1&gt;.png”无法读取");
}

// Thousands of problems, each a line with characters the markup escape lengthens: whole, the body
// is an argument past the kernel's 128 KiB and notify-send never starts.
TEST(SessionBus, AnAlertOfThousandsOfProblemsArrivesAsItsFirstLinesAndACount) {
  StandInService notifications(
      "org.freedesktop.Notifications", "/org/freedesktop/Notifications", TestSupport::notificationsInterface,
      [](const std::string& method) -> GVariant* {
        if (method == "Notify") return g_variant_new("(u)", 7u);
        if (method == "GetCapabilities") {
          const char* capabilities[] = {"body", nullptr};
          return g_variant_new("(^as)", capabilities);
        }
        if (method == "GetServerInformation") return g_variant_new("(ssss)", "stand-in", "tandrel", "1", "1.2");
        return nullptr;
      });
  ASSERT_TRUE(notifications.ready());
  setenv("DISPLAY", ":31999", 1);

  std::string message;
  // Adds up to about 239,000 bytes, and to about 749,000 once escaped: each of a line's 41
  // ampersands grows by four bytes and each of its two angle brackets by three.
  for (int i = 0; i < 3000; ++i)
    message += (i ? "\n" : "") + ("“<&> " + std::to_string(i) + std::string(40, '&') + ".txt”不是能读的图片");
  testing::internal::CaptureStderr();
  Platform::Linux::Alert().show("Tandrel", message);
  const std::string line = testing::internal::GetCapturedStderr();
  // Nine short problem lines and the count come to well under 1,000 bytes, so this bound fails as
  // soon as the message is passed on whole.
  EXPECT_LT(line.size(), 4000u);
  EXPECT_TRUE(line.starts_with("Tandrel: “<&> 0&&")) << line;
  // Nine of the 3000 lines are shown, which leaves 2991. On standard error the line breaks are
  // written as a backslash and an n; in the notification below they stay real.
  EXPECT_TRUE(line.ends_with(".txt”不是能读的图片\\n另有 2991 条未列出\n")) << line;

  const auto call = notifications.waitFor("Notify");
  ASSERT_TRUE(call) << "notify-send started";
  const char* body = nullptr;
  g_variant_get_child(*call, 4, "&s", &body);
  // This server doesn't announce body-markup, and the body is still expected in escaped form.
  EXPECT_TRUE(std::string_view(body).starts_with("“&lt;&amp;&gt; 0&amp;&amp;")) << body;
  EXPECT_TRUE(std::string_view(body).ends_with(".txt”不是能读的图片\n另有 2991 条未列出")) << body;
}

// A D-Bus activated terminal is started by the bus, where no working directory can reach it, so it
// is asked to open the folder instead.
TEST(SessionBus, ABusActivatedTerminalIsAskedToOpenTheFolder) {
  // For bus activation the name, the object path and the desktop file must agree: the file is
  // called after the bus name, and the path is that name with slashes for dots.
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
  // Exec names a recorder program, but a launch through it would leave the Open call below
  // missing, so the test tells the two ways of starting apart.
  PlatformTest::writeDesktopFile(desktopFile, "Name=Terminal\nCategories=TerminalEmulator;\nDBusActivatable=true\nExec=" +
                                                  PlatformTest::recorderProgram().string() + "\n");
  const fs::path folder = dir / "终端 here";
  fs::create_directories(folder);

  Platform::Linux::WorkQueues queues;
  // An empty optional means success. Starting from a text makes a completion that never runs show
  // up as a failure.
  std::optional<std::string> result = "completion never ran";
  Platform::Linux::Launcher(queues).open({folder}, desktopFile.string(),
                                          [&](const std::optional<std::string>& error) { result = error; });
  // The result may be read only after the queues have run dry, since the completion callback
  // writes to this local variable.
  queues.runUntilIdle();
  EXPECT_EQ(result, std::nullopt);

  const auto call = terminal.waitFor("Open");
  ASSERT_TRUE(call);
  GVariant* uris = g_variant_get_child_value(*call, 0);
  EXPECT_EQ(strings(uris), std::vector<std::string>{uri(folder)});
  g_variant_unref(uris);
}

// Tells the bus what the applications it starts find in their environment.
void setActivationEnvironment(const std::string& name, const std::string& value) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  // Ends just this helper; the calling test goes on, marked as failed.
  ASSERT_NE(bus, nullptr);
  GVariantBuilder variables;
  g_variant_builder_init(&variables, G_VARIANT_TYPE("a{ss}"));
  g_variant_builder_add(&variables, "{ss}", name.c_str(), value.c_str());
  // The call consumes the builder and the floating parameter tuple, so just the reply and the
  // connection need releasing. A timeout of -1 selects GLib's default.
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                                "UpdateActivationEnvironment", g_variant_new("(a{ss})", &variables),
                                                nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  EXPECT_NE(reply, nullptr);
  if (reply != nullptr) g_variant_unref(reply);
  g_object_unref(bus);
}

// Waits until no one owns `name` on the bus, at most a few seconds.
bool nameLeft(const char* name) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  // Starts as owned, so that the loop is entered and a call without a reply counts as a name still
  // taken.
  gboolean owned = TRUE;
  // At most 200 rounds with 25 ms between them, so about five seconds plus the time of the calls
  // themselves.
  for (int tries = 0; tries < 200 && owned; ++tries) {
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                                  "NameHasOwner", g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"),
                                                  G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (reply == nullptr) break;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    if (owned) std::this_thread::sleep_for(25ms);
  }
  g_object_unref(bus);
  return !owned;
}

// The bus starts an application (DBusActivatable) that is not running yet and holds the call for
// it meanwhile; a start that left before the application came up lost the call with it. The start
// reports success only once the application has the items.
TEST(SessionBus, AnApplicationTheBusStartsFromColdHasTheItemsWhenTheStartEnds) {
  TestSupport::TempDir dir;
  const fs::path record = dir / "record";
  // The bus starts the application, so a variable set in this process would not reach it; the path
  // of the record has to go through the bus.
  setActivationEnvironment("TDL_RECORDER_OUT", record.string());
  const fs::path desktopFile = dir / "org.tandrel.ColdStart.desktop";
  PlatformTest::writeDesktopFile(desktopFile, "Name=Cold\nDBusActivatable=true\nExec=" TDL_COLD_APPLICATION " %U\n");
  const fs::path item = dir / "冷 start.txt";
  TestSupport::writeFile(item, "x");

  Platform::Linux::WorkQueues queues;
  // Two rounds: with an item the application is asked to open its URI, and with no items it is
  // merely activated. Both have to work from a cold start.
  for (const std::vector<fs::path>& items : {std::vector<fs::path>{item}, std::vector<fs::path>{}}) {
    std::optional<std::string> result = "completion never ran";
    Platform::Linux::Launcher(queues).open(items, desktopFile.string(),
                                            [&](const std::optional<std::string>& error) { result = error; });
    queues.runUntilIdle();
    EXPECT_EQ(result, std::nullopt);
    // Checked at once and without waiting, because the point is that success is not reported
    // before the application has handled the call.
    ASSERT_TRUE(fs::exists(record)) << "the start ended before the application had the call";
    EXPECT_EQ(TestSupport::readFile(record), items.empty() ? "activated\n" : uri(item) + "\n");
    // Otherwise the second round could pass on the record left by the first.
    fs::remove(record);
    // The stand-in quits after its answer, so that the next round starts it from cold again.
    ASSERT_TRUE(nameLeft("org.tandrel.ColdStart"));
  }
}

// A name that no application provides: the bus says so, and so does the start.
TEST(SessionBus, AnApplicationTheBusCannotStartIsAFailedStart) {
  TestSupport::TempDir dir;
  const fs::path desktopFile = dir / "org.tandrel.NobodyProvides.desktop";
  PlatformTest::writeDesktopFile(desktopFile, "Name=Nobody\nDBusActivatable=true\nExec=" TDL_COLD_APPLICATION "\n");
  Platform::Linux::WorkQueues queues;
  // The reverse of the success cases: it starts empty, which reads as success, so a completion
  // that never runs fails the check below.
  std::optional<std::string> result;
  // The item is not created on disk, as the start is meant to fail over the application's name.
  Platform::Linux::Launcher(queues).open({dir / "a.txt"}, desktopFile.string(),
                                          [&](const std::optional<std::string>& error) { result = error; });
  queues.runUntilIdle();
  ASSERT_TRUE(result);
  // The message is built from a fixed text, the desktop file and the cause. The next check looks
  // for the bus name, which tells the user which application was missing; the file's path contains
  // that name as well.
  EXPECT_TRUE(result->starts_with("无法启动这个应用：" + desktopFile.string() + "：")) << *result;
  EXPECT_NE(result->find("org.tandrel.NobodyProvides"), std::string::npos) << *result;
}

}  // namespace
