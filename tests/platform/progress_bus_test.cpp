// The desktop's progress display against stand-in servers on a private session bus: one
// notification updated in place, or KDE's job view, and the user's stop from either.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>

#include "platform/linux/bus_progress.h"
#include "platform/stand_in_service.h"

namespace {

using namespace std::chrono_literals;
using Platform::Linux::BusProgress;
using TestSupport::StandInService;

// A notification server named `name`; `actions` says whether it lists the "actions" capability.
// `notify` answers Notify, as the server's id 7 unless given.
std::unique_ptr<StandInService> notificationServer(bool actions, std::string name = "dunst",
                                                   std::function<GVariant*()> notify = {}) {
  // The reply function holds copies of the arguments, because it runs on the service's thread long
  // after this function has returned. A nullptr reply, as for CloseNotification, gives an empty
  // answer, since that method declares no values.
  return std::make_unique<StandInService>(
      "org.freedesktop.Notifications", "/org/freedesktop/Notifications", TestSupport::notificationsInterface,
      [actions, name, notify](const std::string& method) -> GVariant* {
        if (method == "GetCapabilities") {
          // The "^as" format reads a C array up to its nullptr and copies the strings, so arrays
          // on the stack will do.
          const char* withActions[] = {"body", "actions", nullptr};
          const char* without[] = {"body", nullptr};
          return g_variant_new("(^as)", actions ? withActions : without);
        }
        if (method == "GetServerInformation") return g_variant_new("(ssss)", name.c_str(), "stand-in", "1", "1.2");
        if (method == "Notify") return notify ? notify() : g_variant_new("(u)", 7u);
        return nullptr;
      });
}

// Another program on the bus, sending what the server would send, from a connection of its own.
void emitAsStranger(const char* path, const char* interface, const char* signal, GVariant* parameters) {
  // A new connection gets a unique bus name of its own, so the signal's sender differs from the
  // server's even though path, interface and content are the same.
  g_autofree char* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  GDBusConnection* stranger = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  // A failed ASSERT returns from this helper only; the calling test goes on with the failure
  // recorded.
  ASSERT_NE(stranger, nullptr);
  g_dbus_connection_emit_signal(stranger, nullptr, path, interface, signal, parameters, nullptr);
  // Emitting only queues the message, and closing does not flush the queue, so without this the
  // signal could be lost.
  g_dbus_connection_flush_sync(stranger, nullptr, nullptr);
  g_dbus_connection_close_sync(stranger, nullptr, nullptr);
  g_object_unref(stranger);
}

// The parts of one Notify call that the tests check. `value` stays empty when the hints hold none,
// which tells a missing bar from a bar at 0.
struct Notification {
  guint32 replaces;
  std::string summary, body;
  std::vector<std::string> actions;
  std::optional<gint32> value;
  gint32 expires;
};

// Unpacks a Notify call's eight arguments. The "&s" strings point into `parameters`, so they are
// copied into the result; the iterator and the hints are handed over by g_variant_get and released
// here. `parameters` stays the service's and is not unreferenced.
Notification read(GVariant* parameters) {
  Notification n;
  const char *app, *icon, *summary, *body;
  GVariantIter* actions;
  GVariant* hints;
  g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &app, &n.replaces, &icon, &summary, &body, &actions, &hints,
                &n.expires);
  n.summary = summary;
  n.body = body;
  const char* action;
  while (g_variant_iter_next(actions, "&s", &action)) n.actions.push_back(action);
  g_variant_iter_free(actions);
  gint32 value = 0;
  // The lookup also fails when "value" is there with another type than int32, so a hint of the
  // wrong type reads as no bar.
  if (g_variant_lookup(hints, "value", "i", &value)) n.value = value;
  g_variant_unref(hints);
  return n;
}

// Polls up to 100 times, 50 ms apart, so it gives up after about 5 s. It serves conditions that no
// recorded call announces, such as the stop callback having run.
bool eventually(const std::function<bool()>& condition) {
  for (int i = 0; i < 100; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

// Counts in a copy taken under the service's lock, so the number is that of one moment; calls that
// arrive later are not in it.
size_t count(StandInService& service, const std::string& method) {
  size_t n = 0;
  for (const auto& call : service.calls()) n += call.method == method;
  return n;
}

// Each test gets a fresh fixture. Its members outlive the BusProgress objects local to the test
// body, whose stop callback writes to `stopped`.
class ProgressBusTest : public ::testing::Test {
 protected:
  // The job view is expected when this variable names KDE, so the desktop the tests are run from
  // must not decide which display they get. Clearing it again afterwards undoes what the Plasma
  // test sets.
  ProgressBusTest() { unsetenv("XDG_CURRENT_DESKTOP"); }
  ~ProgressBusTest() override { unsetenv("XDG_CURRENT_DESKTOP"); }

  // Atomic so that the callback may set it from another thread while the test polls it.
  std::atomic<bool> stopped{false};
  BusProgress::Timing quick{100ms, 500ms};
};

TEST_F(ProgressBusTest, OneNotificationUpdatedInPlaceAtMostTwiceASecondWithAStopThatWorks) {
  auto server = notificationServer(true);
  ASSERT_TRUE(server->ready());
  BusProgress progress([this] { stopped = true; }, quick);
  progress.advance("转为 AVIF", 0, 40);

  const auto first = server->waitFor("Notify");
  ASSERT_TRUE(first);
  const Notification shown = read(*first);
  // Zero asks the server for a new notification; later updates carry the id it answered with.
  EXPECT_EQ(shown.replaces, 0u);
  EXPECT_EQ(shown.summary, "Tandrel");
  EXPECT_EQ(shown.body, "转为 AVIF：0 / 40");
  // Actions come in pairs of key and label. The key "stop" is what ActionInvoked sends back below.
  EXPECT_EQ(shown.actions, (std::vector<std::string>{"stop", "停止"}));
  EXPECT_EQ(shown.value, 0);
  EXPECT_GT(shown.expires, 0) << "it goes by itself should its close never arrive";

  // A burst of steps comes out as one update with the latest count, in the same notification.
  const auto burst = std::chrono::steady_clock::now();
  for (size_t done = 1; done <= 12; ++done) progress.advance("转为 AVIF", done, 40);
  const auto second = server->waitFor("Notify", 2);
  ASSERT_TRUE(second);
  EXPECT_EQ(read(*second).replaces, 7u);
  EXPECT_EQ(read(*second).body, "转为 AVIF：12 / 40");
  // The bar is a percentage: 12 of 40 is 30.
  EXPECT_EQ(read(*second).value, 30);
  // Gives a surplus Notify time to arrive before the count: a burst less than 300 ms old gets
  // another 300 ms, an older one none. The 2 expected are the first showing and one update for all
  // twelve steps.
  std::this_thread::sleep_for(std::chrono::steady_clock::now() - burst < 300ms ? 300ms : 0ms);
  EXPECT_EQ(count(*server, "Notify"), 2u);

  server->emit("/org/freedesktop/Notifications", "org.freedesktop.Notifications", "ActionInvoked",
               g_variant_new("(us)", 8u, "stop"));  // another program's notification
  emitAsStranger("/org/freedesktop/Notifications", "org.freedesktop.Notifications", "ActionInvoked",
                 g_variant_new("(us)", 7u, "stop"));  // anyone may send this; only the server is heard
  // That something does not happen cannot be waited for, so a fixed time passes before the check.
  // The first signal has the right sender but the wrong id, the second the right id but the wrong
  // sender.
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(stopped);
  server->emit("/org/freedesktop/Notifications", "org.freedesktop.Notifications", "ActionInvoked",
               g_variant_new("(us)", 7u, "stop"));
  EXPECT_TRUE(eventually([&] { return stopped.load(); }));

  progress.end();
  const auto closed = server->waitFor("CloseNotification");
  ASSERT_TRUE(closed);
  guint32 id = 0;
  g_variant_get(*closed, "(u)", &id);
  EXPECT_EQ(id, 7u);
}

TEST_F(ProgressBusTest, AServerWithoutActionsGetsNoStopAndAWaitingBatchSaysSo) {
  auto server = notificationServer(false);
  ASSERT_TRUE(server->ready());
  BusProgress progress([this] { stopped = true; }, quick);
  progress.waiting("转为 HEIC");
  const auto shown = server->waitFor("Notify");
  ASSERT_TRUE(shown);
  EXPECT_TRUE(read(*shown).actions.empty());
  EXPECT_EQ(read(*shown).body, "转为 HEIC：等待另一批转换完成…");
  // A waiting batch has no count yet, so there is no bar at all rather than one at 0.
  EXPECT_FALSE(read(*shown).value);
}

TEST_F(ProgressBusTest, WorkThatEndsWithinASecondShowsNothing) {
  auto server = notificationServer(true);
  ASSERT_TRUE(server->ready());
  {
    // The empty Timing takes the type's defaults instead of `quick`. The inner scope destroys the
    // progress before the check, so calls made on its way out are counted too.
    BusProgress progress([this] { stopped = true; }, {});
    progress.advance("转为 PNG", 0, 3);
    progress.advance("转为 PNG", 3, 3);
    progress.end();
  }
  std::this_thread::sleep_for(200ms);
  // Covers every method, so even asking the server for its capabilities would fail the test.
  EXPECT_TRUE(server->calls().empty());
}

TEST_F(ProgressBusTest, UserClosedNotificationIsNotBroughtBack) {
  auto server = notificationServer(true);
  ASSERT_TRUE(server->ready());
  BusProgress progress([this] { stopped = true; }, quick);
  progress.advance("转为 AVIF", 0, 4);
  ASSERT_TRUE(server->waitFor("Notify"));
  // The second argument is the reason for closing; 2 means the user dismissed it.
  server->emit("/org/freedesktop/Notifications", "org.freedesktop.Notifications", "NotificationClosed",
               g_variant_new("(uu)", 7u, 2u));
  std::this_thread::sleep_for(300ms);
  progress.advance("转为 AVIF", 1, 4);
  // Longer than both of the times in `quick`, so an update that was still going to be sent would
  // have been recorded by now.
  std::this_thread::sleep_for(800ms);
  progress.end();
  EXPECT_EQ(count(*server, "Notify"), 1u);
  EXPECT_EQ(count(*server, "CloseNotification"), 0u);
  EXPECT_FALSE(stopped) << "closing is not stopping";
}

// A busy server answers a Notify after the call's limit: the progress stops updating it, the end
// does not wait for it again, and the notification is still closed, or else expires.
TEST_F(ProgressBusTest, ANotificationOfAServerThatAnswersTooLateIsStillClosedWithoutWaiting) {
  // The counter is shared because std::function copies the lambda and needs it copyable, which an
  // atomic itself is not.
  auto notifies = std::make_shared<std::atomic<int>>(0);
  auto server = notificationServer(false, "dunst", [notifies] {
    // The sleep holds up the service's only thread, so nothing sent meanwhile is handled until it
    // ends. The call itself was recorded before, which is why the wait for the second Notify
    // returns at once.
    if (++*notifies == 2) std::this_thread::sleep_for(4s);  // long past the call's limit
    return g_variant_new("(u)", 7u);
  });
  ASSERT_TRUE(server->ready());
  BusProgress progress([this] { stopped = true; }, quick);
  progress.advance("转为 AVIF", 0, 4);
  ASSERT_TRUE(server->waitFor("Notify"));
  progress.advance("转为 AVIF", 1, 4);
  ASSERT_TRUE(server->waitFor("Notify", 2));
  std::this_thread::sleep_for(2500ms);  // that call has run out of time
  progress.advance("转为 AVIF", 2, 4);
  const auto before = std::chrono::steady_clock::now();
  progress.end();
  // About 2.5 s of the server's 4 s have passed, so an end that waited for the server to wake
  // would need roughly 1.5 s more.
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1500ms);

  // The close is recorded only once the server wakes, hence a limit well beyond the time its sleep
  // has left.
  const auto closed = server->waitFor("CloseNotification", 1, 5s);
  ASSERT_TRUE(closed) << "the last state stays on screen for good";
  guint32 id = 0;
  g_variant_get(*closed, "(u)", &id);
  EXPECT_EQ(id, 7u);
  EXPECT_EQ(count(*server, "Notify"), 2u);
  for (GVariant* notify : server->callsOf("Notify")) EXPECT_GT(read(notify).expires, 0);
}

// A reply without the id leaves nothing to replace or close: one notification, expiring by itself,
// rather than a new one per update.
TEST_F(ProgressBusTest, AWrongTypedNotifyReplyMakesOneNotificationThatExpires) {
  // A server whose Notify answers with a string.
  std::string interface = TestSupport::notificationsInterface;
  // Only Notify ends in a "u" going out, so this text finds that method alone. The XML has to
  // change along with the reply, because GDBus checks a returned value against the declared type
  // and would not send a string where a number is declared.
  const std::string idOut = R"(<arg type="u" direction="out"/></method>)";
  ASSERT_NE(interface.find(idOut), std::string::npos);
  interface.replace(interface.find(idOut), idOut.size(), R"(<arg type="s" direction="out"/></method>)");
  auto server = std::make_unique<StandInService>(
      "org.freedesktop.Notifications", "/org/freedesktop/Notifications", interface,
      [](const std::string& method) -> GVariant* {
        const char* capabilities[] = {"body", "actions", nullptr};
        if (method == "GetCapabilities") return g_variant_new("(^as)", capabilities);
        if (method == "GetServerInformation") return g_variant_new("(ssss)", "dunst", "stand-in", "1", "1.2");
        return method == "Notify" ? g_variant_new("(s)", "7") : nullptr;
      });
  ASSERT_TRUE(server->ready());
  BusProgress progress([this] { stopped = true; }, {100ms, 100ms});
  // The steps are 250 ms apart, longer than the times given above, so they are not merged as a
  // burst: a progress that went on without an id would show several notifications.
  for (size_t done = 0; done < 4; ++done) {
    progress.advance("转为 PNG", done, 4);
    std::this_thread::sleep_for(250ms);
  }
  const auto before = std::chrono::steady_clock::now();
  progress.end();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1500ms);
  std::this_thread::sleep_for(200ms);
  ASSERT_EQ(count(*server, "Notify"), 1u);
  EXPECT_GT(read(*server->waitFor("Notify")).expires, 0);
}

// A step longer than the notification lasts: it is renewed in place while the work runs.
TEST_F(ProgressBusTest, ANotificationIsRenewedInPlaceWhileAStepTakesLong) {
  auto server = notificationServer(true);
  ASSERT_TRUE(server->ready());
  BusProgress progress([this] { stopped = true; }, {100ms, 100ms, 800ms});
  progress.advance("转为 HEIC", 3, 4);
  ASSERT_TRUE(server->waitFor("Notify"));
  // No further advance is made, so the second and third Notify can only come from the progress
  // renewing by itself.
  const auto renewed = server->waitFor("Notify", 3, 2s);
  ASSERT_TRUE(renewed);
  EXPECT_EQ(read(*renewed).replaces, 7u);
  EXPECT_EQ(read(*renewed).body, "转为 HEIC：3 / 4");
  EXPECT_EQ(read(*renewed).expires, 800);
  progress.end();
  EXPECT_TRUE(server->waitFor("CloseNotification"));
}

// xfce4-notifyd draws a notification with a value as a bare bar, without its text and actions.
TEST_F(ProgressBusTest, TheBarIsLeftOutWhereTheServerWouldShowItAlone) {
  const struct {
    const char* server;
    bool bar;
  } cases[] = {{"dunst", true}, {"Xfce Notify Daemon", false}, {"Plasma", true}};
  for (const auto& c : cases) {
    auto server = notificationServer(true, c.server);
    ASSERT_TRUE(server->ready());
    BusProgress progress([this] { stopped = true; }, quick);
    progress.advance("转为 PNG", 5, 20);
    const auto shown = server->waitFor("Notify");
    ASSERT_TRUE(shown) << c.server;
    EXPECT_EQ(read(*shown).value.has_value(), c.bar) << c.server;
    EXPECT_EQ(read(*shown).body, "转为 PNG：5 / 20") << c.server;
    EXPECT_EQ(read(*shown).actions, (std::vector<std::string>{"stop", "停止"})) << c.server;
    progress.end();
  }
}

// Plasma's job view server, with the one view it hands out.
std::unique_ptr<StandInService> jobViewServer() {
  // Serves two objects: requestView on the first answers with the path of the second, where
  // updates and the end then arrive. Those two methods declare no values, so nullptr is a complete
  // answer for them.
  return std::make_unique<StandInService>(
      "org.kde.JobViewServer",
      std::vector<StandInService::Object>{
          {"/JobViewServer", R"(<node><interface name="org.kde.JobViewServerV2">
          <method name="requestView"><arg type="s" direction="in"/><arg type="i" direction="in"/>
            <arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method></interface></node>)"},
          {"/JobViewServer/JobView_1", R"(<node><interface name="org.kde.JobViewV3">
          <method name="update"><arg type="a{sv}" direction="in"/></method>
          <method name="terminate"><arg type="u" direction="in"/><arg type="s" direction="in"/>
            <arg type="a{sv}" direction="in"/></method>
          <signal name="cancelRequested"/></interface></node>)"}},
      [](const std::string& method) -> GVariant* {
        return method == "requestView" ? g_variant_new("(o)", "/JobViewServer/JobView_1") : nullptr;
      });
}

// The view ends on the work's last count, and as the work ended: whole, cancelled with KIO's
// user-cancelled code (Plasma then takes it away without a word), or failed with the failure's text.
TEST_F(ProgressBusTest, OnPlasmaTheJobViewEndsOnTheLastCountAsTheWorkEnded) {
  // The variable is a colon-separated list, so KDE has to be found as one entry among others.
  setenv("XDG_CURRENT_DESKTOP", "ubuntu:KDE", 1);
  enum class Ending { whole, cancelled, cancelledNearTheEnd, failed, failedPartWay };
  const struct {
    Ending ending;
    guint32 code;
    const char* message;
    const char* lastCount;
  } cases[] = {
      {Ending::whole, 0, "", "20 / 20"},
      {Ending::cancelled, 1, "", "12 / 20"},
      // The items already being made when the cancel came still finish: the view ends cancelled.
      {Ending::cancelledNearTheEnd, 1, "", "20 / 20"},
      {Ending::failed, 100, "“a.png”不是能读的图片", "20 / 20"},
      // A send that fails before its count moves on is a failure, not a stop.
      {Ending::failedPartWay, 100, "Ombrix 没有应答", "12 / 20"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lastCount + std::string(" ") + std::to_string(c.code));
    // All cases run in one fixture, so a stop left over from the one before would pass for this
    // one's.
    stopped = false;
    // Present so that the check at the end means something: the progress could use it, and must
    // not while the job view is there.
    auto notifications = notificationServer(true);
    auto server = jobViewServer();
    ASSERT_TRUE(server->ready());
    BusProgress progress([this] { stopped = true; }, quick);
    progress.advance("转为 AVIF", 0, 20);
    const auto request = server->waitFor("requestView");
    ASSERT_TRUE(request);
    gint32 capabilities = 0;
    g_variant_get_child(*request, 1, "i", &capabilities);
    EXPECT_EQ(capabilities & 1, 1) << "killable: the view offers a cancel";
    ASSERT_TRUE(server->waitFor("update"));

    for (size_t done = 1; done <= 12; ++done) progress.advance("转为 AVIF", done, 20);
    if (c.ending == Ending::cancelled || c.ending == Ending::cancelledNearTheEnd) {
      emitAsStranger("/JobViewServer/JobView_1", "org.kde.JobViewV3", "cancelRequested", nullptr);
      std::this_thread::sleep_for(300ms);
      EXPECT_FALSE(stopped) << "only the job view server cancels";
      server->emit("/JobViewServer/JobView_1", "org.kde.JobViewV3", "cancelRequested", nullptr);
      EXPECT_TRUE(eventually([&] { return stopped.load(); }));
      if (c.ending == Ending::cancelledNearTheEnd)
        for (size_t done = 13; done <= 20; ++done) progress.advance("转为 AVIF", done, 20);
    } else if (c.ending == Ending::failedPartWay) {
      progress.failed(c.message);
    } else {
      for (size_t done = 13; done <= 20; ++done) progress.advance("转为 AVIF", done, 20);
      if (c.ending == Ending::failed) progress.failed(c.message);
    }
    // The end takes no outcome, so the code expected below follows from what came before it: 0
    // after plain steps, 1 after a cancel, even with all 20 done, and 100 after failed().
    progress.end();

    const auto terminate = server->waitFor("terminate");
    ASSERT_TRUE(terminate);
    // No case expects 99, so a code that was never read cannot pass.
    guint32 code = 99;
    const char* message = nullptr;
    g_variant_get_child(*terminate, 0, "u", &code);
    g_variant_get_child(*terminate, 1, "&s", &message);
    EXPECT_EQ(code, c.code);
    EXPECT_STREQ(message, c.message);
    // This is a new reference, and `title` and `count` point into it, so it is released only after
    // both are checked. The list is not empty, as an update was already waited for above.
    GVariant* last = g_variant_get_child_value(server->callsOf("update").back(), 0);
    const char *title = nullptr, *count = nullptr;
    EXPECT_TRUE(g_variant_lookup(last, "title", "&s", &title));
    EXPECT_STREQ(title, "转为 AVIF");
    EXPECT_TRUE(g_variant_lookup(last, "infoMessage", "&s", &count));
    EXPECT_STREQ(count, c.lastCount);
    g_variant_unref(last);
    const auto calls = server->calls();
    EXPECT_EQ(calls.back().method, "terminate") << "the last count comes before the end";
    EXPECT_TRUE(notifications->calls().empty()) << "one place shows the work";
  }
}

TEST_F(ProgressBusTest, NoServerMeansNoProgressAndNoWait) {
  BusProgress progress([this] { stopped = true; }, quick);
  progress.advance("转为 AVIF", 0, 4);
  std::this_thread::sleep_for(300ms);
  progress.advance("转为 AVIF", 1, 4);
  const auto before = std::chrono::steady_clock::now();
  progress.end();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
  // Having nowhere to show the work must not be taken for the user's stop.
  EXPECT_FALSE(stopped);
}

}  // namespace
