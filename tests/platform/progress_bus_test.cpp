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

// A notification server; `actions` says whether it lists the "actions" capability.
std::unique_ptr<StandInService> notificationServer(bool actions) {
  return std::make_unique<StandInService>(
      "org.freedesktop.Notifications", "/org/freedesktop/Notifications", TestSupport::notificationsInterface,
      [actions](const std::string& method) -> GVariant* {
        if (method == "GetCapabilities") {
          const char* withActions[] = {"body", "actions", nullptr};
          const char* without[] = {"body", nullptr};
          return g_variant_new("(^as)", actions ? withActions : without);
        }
        if (method == "Notify") return g_variant_new("(u)", 7u);
        return nullptr;
      });
}

struct Notification {
  guint32 replaces;
  std::string summary, body;
  std::vector<std::string> actions;
  std::optional<gint32> value;
  gint32 expires;
};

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
  if (g_variant_lookup(hints, "value", "i", &value)) n.value = value;
  g_variant_unref(hints);
  return n;
}

bool eventually(const std::function<bool()>& condition) {
  for (int i = 0; i < 100; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

size_t count(StandInService& service, const std::string& method) {
  size_t n = 0;
  for (const auto& call : service.calls()) n += call.method == method;
  return n;
}

class ProgressBusTest : public ::testing::Test {
 protected:
  ProgressBusTest() { unsetenv("XDG_CURRENT_DESKTOP"); }
  ~ProgressBusTest() override { unsetenv("XDG_CURRENT_DESKTOP"); }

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
  EXPECT_EQ(shown.replaces, 0u);
  EXPECT_EQ(shown.summary, "Tandrel");
  EXPECT_EQ(shown.body, "转为 AVIF：0 / 40");
  EXPECT_EQ(shown.actions, (std::vector<std::string>{"stop", "停止"}));
  EXPECT_EQ(shown.value, 0);
  EXPECT_EQ(shown.expires, 0) << "it stays until the work ends";

  // A burst of steps comes out as one update with the latest count, in the same notification.
  const auto burst = std::chrono::steady_clock::now();
  for (size_t done = 1; done <= 12; ++done) progress.advance("转为 AVIF", done, 40);
  const auto second = server->waitFor("Notify", 2);
  ASSERT_TRUE(second);
  EXPECT_EQ(read(*second).replaces, 7u);
  EXPECT_EQ(read(*second).body, "转为 AVIF：12 / 40");
  EXPECT_EQ(read(*second).value, 30);
  std::this_thread::sleep_for(std::chrono::steady_clock::now() - burst < 300ms ? 300ms : 0ms);
  EXPECT_EQ(count(*server, "Notify"), 2u);

  server->emit("/org/freedesktop/Notifications", "org.freedesktop.Notifications", "ActionInvoked",
               g_variant_new("(us)", 8u, "stop"));  // another program's notification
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
  EXPECT_FALSE(read(*shown).value);
}

TEST_F(ProgressBusTest, WorkThatEndsWithinASecondShowsNothing) {
  auto server = notificationServer(true);
  ASSERT_TRUE(server->ready());
  {
    BusProgress progress([this] { stopped = true; }, {});
    progress.advance("转为 PNG", 0, 3);
    progress.advance("转为 PNG", 3, 3);
    progress.end();
  }
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(server->calls().empty());
}

TEST_F(ProgressBusTest, UserClosedNotificationIsNotBroughtBack) {
  auto server = notificationServer(true);
  ASSERT_TRUE(server->ready());
  BusProgress progress([this] { stopped = true; }, quick);
  progress.advance("转为 AVIF", 0, 4);
  ASSERT_TRUE(server->waitFor("Notify"));
  server->emit("/org/freedesktop/Notifications", "org.freedesktop.Notifications", "NotificationClosed",
               g_variant_new("(uu)", 7u, 2u));
  std::this_thread::sleep_for(300ms);
  progress.advance("转为 AVIF", 1, 4);
  std::this_thread::sleep_for(800ms);
  progress.end();
  EXPECT_EQ(count(*server, "Notify"), 1u);
  EXPECT_EQ(count(*server, "CloseNotification"), 0u);
  EXPECT_FALSE(stopped) << "closing is not stopping";
}

// A server that takes the call and never answers costs the progress its one call's limit, and the
// end of the work does not wait for it again.
TEST_F(ProgressBusTest, AServerThatStopsAnsweringIsNotWaitedForAtTheEnd) {
  auto notifies = std::make_shared<std::atomic<int>>(0);
  StandInService server("org.freedesktop.Notifications", "/org/freedesktop/Notifications", TestSupport::notificationsInterface,
                        [notifies](const std::string& method) -> GVariant* {
                          static const char* none[] = {nullptr};
                          if (method == "GetCapabilities") return g_variant_new("(^as)", none);
                          // The first Notify is answered, the next long past the call's limit.
                          if (method == "Notify" && ++*notifies == 2) std::this_thread::sleep_for(6s);
                          return method == "Notify" ? g_variant_new("(u)", 7u) : nullptr;
                        });
  ASSERT_TRUE(server.ready());
  BusProgress progress([this] { stopped = true; }, quick);
  progress.advance("转为 AVIF", 0, 4);
  ASSERT_TRUE(server.waitFor("Notify"));
  progress.advance("转为 AVIF", 1, 4);
  ASSERT_TRUE(server.waitFor("Notify", 2));
  std::this_thread::sleep_for(2500ms);  // that call has run out of time
  const auto before = std::chrono::steady_clock::now();
  progress.end();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1500ms);
}

TEST_F(ProgressBusTest, OnPlasmaTheJobViewShowsTheWorkAndItsCancelStopsIt) {
  setenv("XDG_CURRENT_DESKTOP", "KDE", 1);
  auto notifications = notificationServer(true);
  StandInService server(
      "org.kde.JobViewServer",
      {{"/JobViewServer", R"(<node><interface name="org.kde.JobViewServerV2">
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
  ASSERT_TRUE(server.ready());
  BusProgress progress([this] { stopped = true; }, quick);
  progress.advance("转为 AVIF", 10, 40);

  const auto request = server.waitFor("requestView");
  ASSERT_TRUE(request);
  gint32 capabilities = 0;
  g_variant_get_child(*request, 1, "i", &capabilities);
  EXPECT_EQ(capabilities & 1, 1) << "killable: the view offers a cancel";
  const auto update = server.waitFor("update");
  ASSERT_TRUE(update);
  GVariant* properties = g_variant_get_child_value(*update, 0);
  const char* title = nullptr;
  guint32 percent = 0;
  EXPECT_TRUE(g_variant_lookup(properties, "title", "&s", &title));
  EXPECT_STREQ(title, "转为 AVIF");
  EXPECT_TRUE(g_variant_lookup(properties, "percent", "u", &percent));
  EXPECT_EQ(percent, 25u);
  g_variant_unref(properties);

  server.emit("/JobViewServer/JobView_1", "org.kde.JobViewV3", "cancelRequested", nullptr);
  EXPECT_TRUE(eventually([&] { return stopped.load(); }));
  progress.end();
  EXPECT_TRUE(server.waitFor("terminate"));
  EXPECT_TRUE(notifications->calls().empty()) << "one place shows the work";
}

TEST_F(ProgressBusTest, NoServerMeansNoProgressAndNoWait) {
  BusProgress progress([this] { stopped = true; }, quick);
  progress.advance("转为 AVIF", 0, 4);
  std::this_thread::sleep_for(300ms);
  progress.advance("转为 AVIF", 1, 4);
  const auto before = std::chrono::steady_clock::now();
  progress.end();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
  EXPECT_FALSE(stopped);
}

}  // namespace
