/*
 * Drives FinderSync::sendToOmbrix against a real local HTTP server and fake desktop parts, then
 * checks what reached the log, the alerts, the application launcher and the server. A typical test
 * sets the server's answer first, calls send() and compares the Seen it returns. The server is
 * found through the api.json that SetUp writes, so replacing or removing that file makes Ombrix
 * look stopped while the server still runs. A send is only queued until the queues are drained;
 * tests that look in between, swap a part or watch the progress build their own Desktop and
 * FinderSync.
 */
#include <cctype>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "companion/import_server.h"
#include "extension/finder_sync.h"
#include "fakes/fake_desktop.h"
#include "fakes/fake_home.h"
#include "platform/linux/launcher.h"
#include "storage/log.h"
#include "support/commands.h"
#include "support/logged.h"
#include "storage/paths.h"
#include "support/temp_dir.h"

namespace {

using Path = std::filesystem::path;
using Alert = std::pair<std::string, std::string>;
using testing::ElementsAre;
using testing::IsEmpty;

// SetUp puts this in api.json, and send() searches the log and the alerts for it, so it must be a
// string that no expected text contains by chance.
constexpr const char* token = "s3cret-token";
constexpr const char* notRunningText = "Ombrix 没有在运行，已经帮你打开了，等它启动好再试一次。";


// The log's messages without their time stamps; a message may span lines.
std::vector<std::string> logMessages() { return TestSupport::loggedMessages(); }

// What a single send left behind. The requests are those of that send alone, although the server
// keeps collecting them for the whole test.
struct Seen {
  std::vector<std::string> log;
  std::vector<Alert> alerts;
  std::vector<Platform::Fake::Workspace::Call> workspace;
  std::vector<ImportServer::Request> requests;
};

class SendToOmbrix : public testing::Test {
 protected:
  // The server is a member and so already has its port when its api.json is written here.
  void SetUp() override {
    TestSupport::useFreshRoot();
    FakeHome::installOmbrix();
    FakeHome::writeApiJson(server.apiJson(token));
  }

  // Chooses "发送到 Ombrix" with this selection and folder, and lets all work run to its end.
  Seen send(std::optional<std::vector<Path>> selection = std::vector<Path>{"/home/ann/a.png"},
            std::optional<Path> folder = Path("/home/ann")) {
    // A new desktop for each call starts with no alerts and no launches, so a test may call send()
    // in a loop without clearing anything.
    Platform::Fake::Desktop desktop(std::move(selection), std::move(folder));
    FinderSync sync(desktop.seam());
    // Whatever was logged up to here is flushed out and then removed with the file, so the log
    // read below holds this send's messages only. Removing without the flush could let an earlier
    // message turn up afterwards.
    Log::flush();
    std::filesystem::remove(Paths::log());
    const size_t before = server.requests().size();

    sync.sendToOmbrix(nullptr);
    desktop.queues.drain();

    Seen seen{logMessages(), desktop.alert.shown(), desktop.workspace.calls(), server.requests()};
    // Drops the requests of earlier sends: with two recorded before and three now, the first two
    // go and one remains.
    seen.requests.erase(seen.requests.begin(), seen.requests.begin() + long(before));
    // These checks sit in the helper so that each test using send() also proves that the token
    // stayed out of the log and the alerts.
    for (const std::string& line : seen.log) EXPECT_EQ(line.find(token), std::string::npos) << line;
    for (const Alert& alert : seen.alerts) EXPECT_EQ(alert.second.find(token), std::string::npos) << alert.second;
    return seen;
  }

  ImportServer server;
};

// Gives the paths in the order of the body's items, so comparing with ElementsAre also checks that
// the selection's order is kept. A body that is not JSON throws, which fails the test.
std::vector<std::string> sentPaths(const ImportServer::Request& request) {
  std::vector<std::string> paths;
  const auto body = nlohmann::json::parse(request.body);
  for (const auto& item : body["items"]) paths.push_back(item["path"]);
  return paths;
}

TEST_F(SendToOmbrix, AFullSuccessIsOnlyLogged) {
  // JSON allows a slash to be written as "\/". The paths answered differ from those sent, and the
  // summary follows "added" alone.
  server.answer(200, R"({"added":3,"items":[{"path":"\/x"},{"path":"\/y"},{"path":"\/z"}]})");
  const Seen seen = send(std::vector<Path>{"/home/ann/c.png", "/home/ann/a b.png", "/home/ann/“引号”.png"});
  EXPECT_THAT(seen.log, ElementsAre("ombrix: 导入 3 项"));
  EXPECT_THAT(seen.alerts, IsEmpty());
  ASSERT_EQ(seen.requests.size(), 1u);
  EXPECT_THAT(sentPaths(seen.requests.front()),
              ElementsAre("/home/ann/c.png", "/home/ann/a b.png", "/home/ann/“引号”.png"));
}

TEST_F(SendToOmbrix, AnswersThatNeedAttentionAreLoggedAndShown) {
  struct Case {
    const char* answer;
    std::vector<std::string> log;
    const char* alert;  // nullptr: no alert
  };
  // Counts missing from the answer read as zero, and so does an answer that is not JSON. The
  // failure count comes from "failed", not from the number of error texts: the row with failed 2
  // and seven errors says 2 and lists the first five. Without failures, error texts are not shown
  // at all, as the last row has it.
  const Case cases[] = {
      {R"({"added":2,"failed":1,"items":[{"path":"\/a"},{"path":"\/b"},{"path":"\/c","error":"E"}]})",
       {"ombrix: 导入 2 项，1 项失败", "error: 导入 2 项，1 项失败\\nE"}, "导入 2 项，1 项失败\nE"},
      // Ombrix's texts reach the log with their control characters escaped, one line per record.
      {R"({"failed":1,"items":[{"error":"\u001b]0;title\u0007\n2026-01-01T00:00:00Z fake"}]})",
       {"ombrix: 1 项失败", "error: 1 项失败\\n\\x1b]0;title\\x07\\n2026-01-01T00:00:00Z fake"},
       "1 项失败\n\x1b]0;title\x07\n2026-01-01T00:00:00Z fake"},
      {R"({"duplicates":3})", {"ombrix: 3 项库里已有", "error: 3 项库里已有"}, "3 项库里已有"},
      {R"({"added":0,"duplicates":0,"failed":0})", {"ombrix: 没有可导入的内容", "error: 没有可导入的内容"},
       "没有可导入的内容"},
      {"not json", {"ombrix: 没有可导入的内容", "error: 没有可导入的内容"}, "没有可导入的内容"},
      {R"({"failed":2,"items":[{"error":"1"},{"error":"2"},{"error":"3"},{"error":"4"},{"error":"5"},)"
       R"({"error":"6"},{"error":"7"}]})",
       {"ombrix: 2 项失败", "error: 2 项失败\\n1\\n2\\n3\\n4\\n5"}, "2 项失败\n1\n2\n3\n4\n5"},
      {R"({"added":1,"items":[{"error":"无关紧要"},{"error":"也不显示"}]})", {"ombrix: 导入 1 项"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    server.answer(200, c.answer);
    const Seen seen = send();
    EXPECT_EQ(seen.log, c.log);
    if (c.alert)
      EXPECT_THAT(seen.alerts, ElementsAre(Alert{"Tandrel", c.alert}));
    else
      EXPECT_THAT(seen.alerts, IsEmpty());
    // Ombrix answered, so whatever the answer says, it must not be launched.
    EXPECT_THAT(seen.workspace, IsEmpty());
  }
}

// A failed send names what was sent when that is at most five items.
TEST_F(SendToOmbrix, ARefusalIsShownWithOmbrixsReason) {
  std::vector<Path> six;
  for (const char* name : {"1.png", "2 b.png", "“3”.png", "4.png", "5.png", "6.png"}) six.push_back(Path("/home/ann") / name);
  // Five names are the most that a message lists; the sixth file takes the other list just past
  // that limit, where the names disappear altogether.
  const std::vector<Path> five(six.begin(), six.begin() + 5);
  struct Case {
    int status;
    const char* body;
    std::vector<Path> sent;
    std::string message;
  };
  // An empty body carries no reason, so a general text takes its place after the colon. File names
  // keep their own quotation marks inside the added ones, as with “3”.png.
  const Case cases[] = {
      {401, R"({"error":"令牌不对"})", {"/home/ann/a.png"}, "“a.png” 发送到 Ombrix 失败：令牌不对"},
      {500, "", five, "“1.png”、“2 b.png”、““3”.png”、“4.png”、“5.png” 发送到 Ombrix 失败：Ombrix 拒绝了请求"},
      {500, "", six, "发送到 Ombrix 失败：Ombrix 拒绝了请求"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    server.answer(c.status, c.body);
    const Seen seen = send(c.sent);
    // A refusal leaves this one line; the "ombrix: " summary is written only for an answer that
    // was accepted.
    EXPECT_THAT(seen.log, ElementsAre(std::string("error: ") + c.message));
    EXPECT_THAT(seen.alerts, ElementsAre(Alert{"Tandrel", c.message}));
    EXPECT_THAT(seen.workspace, IsEmpty());
  }
}

// An import service may echo the request in its error texts; the token must reach neither the log
// nor the user, and an endless text is cut.
TEST_F(SendToOmbrix, ErrorTextsAreShownWithoutTheTokenAndCut) {
  // The token occurs three times, twice without a gap, so masking has to replace each occurrence:
  // the adjacent pair becomes six asterisks.
  const std::string echo = std::string("bad request: Authorization: Bearer ") + token + "; again " + token + token;
  const std::string masked = "bad request: Authorization: Bearer ***; again ******";
  std::string exact, long_;
  // The limit counts characters, not bytes: 2000 of these take 6000 bytes in UTF-8 and must pass
  // whole. With "误x" added there are 2002, and the last two give way to a single "…".
  for (int i = 0; i < 2000; ++i) exact += "错";
  long_ = exact + "误x";
  struct Case {
    int status;
    std::string answer;
    std::string alert;
  };
  const std::string failed = "“a.png” 发送到 Ombrix 失败：";
  // The cut applies to each error text by itself: in the last row the first is shortened and the
  // "b" after it still appears.
  const Case cases[] = {
      {401, nlohmann::json{{"error", echo}}.dump(), failed + masked},
      {200, nlohmann::json{{"failed", 1}, {"items", {{{"error", echo}}, {{"error", token}}}}}.dump(),
       "1 项失败\n" + masked + "\n***"},
      {500, nlohmann::json{{"error", exact}}.dump(), failed + exact},
      {500, nlohmann::json{{"error", long_}}.dump(), failed + exact + "…"},
      {200, nlohmann::json{{"failed", 2}, {"items", {{{"error", long_}}, {{"error", "b"}}}}}.dump(),
       "2 项失败\n" + exact + "…\nb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer.substr(0, 120));
    server.answer(c.status, c.answer);
    const Seen seen = send();  // also checks that no line or alert holds the token
    EXPECT_THAT(seen.alerts, ElementsAre(Alert{"Tandrel", c.alert}));
    std::string logged = "error: " + c.alert;  // one line: the alert's line breaks written as "\n"
    // The replacement is two characters long, so the search goes on two places further, behind the
    // "n" just written.
    for (size_t at = 0; (at = logged.find('\n', at)) != std::string::npos; at += 2) logged.replace(at, 1, "\\n");
    // The last line is compared because accepted answers log their summary first, while refusals
    // log just this one.
    EXPECT_EQ(seen.log.back(), logged);
  }
}

TEST_F(SendToOmbrix, ATimeOutIsShownAsAFailure) {
  // The server will never answer, so this limit of 200 ms is what ends the wait. The variable
  // belongs to the whole process and is taken back at the end for the tests that follow.
  setenv("TDL_OMBRIX_TIMEOUT_MS", "200", 1);
  server.behave(ImportServer::Way::silent);
  const Seen seen = send();
  ASSERT_EQ(seen.alerts.size(), 1u);
  EXPECT_THAT(seen.alerts.front().second, testing::StartsWith("“a.png” 发送到 Ombrix 失败："));
  // The wording of the reason is left open; the test only asks that something follows the colon.
  EXPECT_GT(seen.alerts.front().second.size(), std::string("“a.png” 发送到 Ombrix 失败：").size());
  EXPECT_THAT(seen.log, ElementsAre("error: " + seen.alerts.front().second));
  unsetenv("TDL_OMBRIX_TIMEOUT_MS");
}

TEST_F(SendToOmbrix, WhenOmbrixIsNotRunningItIsStartedAndTheUserAskedToRetry) {
  // Must live as long as the loop, since it keeps the port taken while refusing connections. The
  // api.json naming it is well formed, so the first round fails on connecting and the second on
  // the absent file.
  DeadPort dead;
  const std::string deadFile = R"({"port":)" + std::to_string(dead.port()) + R"(,"token":"t"})";
  for (const bool neverStarted : {false, true}) {
    SCOPED_TRACE(neverStarted ? "no api.json" : "nothing listens");
    if (neverStarted)
      FakeHome::removeApiJson();
    else
      FakeHome::writeApiJson(deadFile);
    const Seen seen = send(std::vector<Path>{"/home/ann/a.png", "/home/ann/b.png"});
    EXPECT_THAT(seen.log, ElementsAre(std::string("error: ") + notRunningText));
    EXPECT_THAT(seen.alerts, ElementsAre(Alert{"Tandrel", notRunningText}));
    ASSERT_EQ(seen.workspace.size(), 1u);
    EXPECT_EQ(seen.workspace.front().kind, "launch");
    EXPECT_EQ(seen.workspace.front().application, FakeHome::ombrixEntry().string());
    // The fixture's server is running all the while, but api.json no longer leads to it.
    EXPECT_THAT(seen.requests, IsEmpty());
  }
}

// Ombrix's entry started for real through GIO: the user is told Ombrix was opened only when its
// program runs, and otherwise why it could not be started.
TEST_F(SendToOmbrix, WhenOmbrixCannotBeStartedTheUserIsToldWhy) {
  FakeHome::removeApiJson();
  // Takes the session bus address and the X display of whoever runs the tests out of the
  // environment that a launched program would inherit.
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  unsetenv("DISPLAY");
  TestSupport::TempDir dir;
  const Path plain = dir / "ombrix-plain", runs = dir / "ombrix-runs";
  TestSupport::writeFile(plain, "#!/bin/sh\n");  // not executable
  // When run, the script creates an empty file named after itself with ".ran" added, which is the
  // proof of a real start looked for below.
  TestSupport::writeFile(runs, "#!/bin/sh\n: > \"$0.ran\"\n");
  std::filesystem::permissions(runs, std::filesystem::perms::owner_all);
  struct Case {
    Path program;
    std::string why;  // empty: the start is under way
  };
  const Case cases[] = {{dir / "missing", "找不到 " + (dir / "missing").string()},
                        {plain, plain.string() + " 不能执行"},
                        {runs, ""}};
  for (const auto& [program, why] : cases) {
    SCOPED_TRACE(program);
    TestSupport::writeFile(FakeHome::ombrixEntry(),
                           "[Desktop Entry]\nType=Application\nName=Ombrix\nExec=" + program.string() + "\n");
    Platform::Fake::Desktop desktop(std::vector<Path>{"/home/ann/a.png"}, Path("/home/ann"));
    // The real launcher takes the place of the fake workspace; the other parts still come from the
    // desktop, whose queues it shares, so drain() covers its work too.
    Platform::Linux::Launcher workspace(desktop.queues);
    FinderSync sync({desktop.controller, workspace, desktop.pasteboard, desktop.alert, desktop.queues,
                     desktop.queues.background(), desktop.queues, nullptr});
    Log::flush();
    std::filesystem::remove(Paths::log());

    sync.sendToOmbrix(nullptr);
    desktop.queues.drain();

    if (!why.empty()) {
      const std::string alert = "Ombrix 没有在运行，也没能打开它：" + why;
      EXPECT_THAT(desktop.alert.shown(), ElementsAre(Alert{"Tandrel", alert}));
      // A failed start logs twice, first the launcher's own record with the entry's path, then the
      // alert's text. Both end in the same reason.
      EXPECT_THAT(logMessages(), ElementsAre("launch " + FakeHome::ombrixEntry().string() + " failed: 无法启动这个应用：" +
                                                 FakeHome::ombrixEntry().string() + "：" + why,
                                             "error: " + alert));
    } else {
      EXPECT_THAT(desktop.alert.shown(), ElementsAre(Alert{"Tandrel", notRunningText}));
      EXPECT_THAT(logMessages(), ElementsAre(std::string("error: ") + notRunningText));
      // The program is a process of its own and may still be starting when the queues are empty,
      // hence the wait of up to ten seconds.
      EXPECT_TRUE(TestSupport::waitFor([&] { return std::filesystem::exists(runs.string() + ".ran"); },
                                       std::chrono::seconds(10)));
    }
  }
}

TEST_F(SendToOmbrix, RunsAsATaskAndReturnsAtOnce) {
  Platform::Fake::Desktop desktop(std::vector<Path>{"/home/ann/a.png"}, Path("/home/ann"));
  FinderSync sync(desktop.seam());
  sync.sendToOmbrix(nullptr);
  // Nothing has drained the queues yet, so a request here would mean that the menu's caller was
  // kept waiting for the network.
  EXPECT_THAT(server.requests(), IsEmpty());
  const auto submitted = desktop.queues.submitted();
  ASSERT_EQ(submitted.size(), 1u);
  EXPECT_EQ(submitted.front().first, Platform::Fake::Queues::Where::task);
  desktop.queues.drain();
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(SendToOmbrix, WithoutSelectionTheShownFolderIsSent) {
  server.answer(200, R"({"added":1})");
  const Seen seen = send(std::vector<Path>{}, Path("/home/ann/相册 2024"));
  ASSERT_EQ(seen.requests.size(), 1u);
  EXPECT_THAT(sentPaths(seen.requests.front()), ElementsAre("/home/ann/相册 2024"));
  EXPECT_THAT(seen.log, ElementsAre("ombrix: 导入 1 项"));
}

TEST_F(SendToOmbrix, WithNoTargetsNothingHappens) {
  // A selection can be missing or present but empty. With no folder to fall back on, both leave
  // nothing to send, and that is not reported as a failure.
  const std::optional<std::vector<Path>> absent, empty = std::vector<Path>{};
  for (const auto& selection : {absent, empty}) {
    const Seen seen = send(selection, std::nullopt);
    EXPECT_THAT(seen.log, IsEmpty());
    EXPECT_THAT(seen.alerts, IsEmpty());
    EXPECT_THAT(seen.workspace, IsEmpty());
    EXPECT_THAT(seen.requests, IsEmpty());
  }
}

}  // namespace

// A send shows its progress until Ombrix answers, and the user's stop ends the wait for an
// Ombrix that does not answer: no failure is reported, and the log says what became of it.
TEST_F(SendToOmbrix, TheProgressLastsUntilTheAnswerAndAStopEndsTheWait) {
  server.answer(200, R"({"added":2})");
  {
    Platform::Fake::Desktop desktop(std::vector<Path>{"/home/ann/a.png", "/home/ann/b.png"}, Path("/home/ann"));
    FinderSync sync(desktop.seam());
    sync.sendToOmbrix(nullptr);
    desktop.queues.drain();
    // One request carries the whole selection, so the count jumps from 0 to 2 with no step
    // between.
    EXPECT_THAT(desktop.progress.steps(), ElementsAre("发送到 Ombrix 0/2", "发送到 Ombrix 2/2", "end"))
        << "an answer is the whole send";
  }
  server.answer(200, R"({"added":0,"failed":1,"errors":["E"]})");
  {
    Platform::Fake::Desktop desktop(std::vector<Path>{"/home/ann/a.png"}, Path("/home/ann"));
    FinderSync sync(desktop.seam());
    sync.sendToOmbrix(nullptr);
    desktop.queues.drain();
    // Items that Ombrix could not add still count as answered: the progress reaches 1/1 before the
    // failure is shown, and "end" comes last even then.
    EXPECT_THAT(desktop.progress.steps(),
                ElementsAre("发送到 Ombrix 0/1", "发送到 Ombrix 1/1", testing::StartsWith("failed: "), "end"));
  }

  server.behave(ImportServer::Way::silent);
  Platform::Fake::Desktop desktop(std::vector<Path>{"/home/ann/a.png"}, Path("/home/ann"));
  desktop.progress.stopAt = 0;  // the user stops as soon as the progress shows
  FinderSync sync(desktop.seam());
  Log::flush();
  std::filesystem::remove(Paths::log());
  sync.sendToOmbrix(nullptr);
  desktop.queues.drain();
  // Without an answer the count stays at 0/1, and a stop adds no "failed: " step.
  EXPECT_THAT(desktop.progress.steps(), ElementsAre("发送到 Ombrix 0/1", "end"));
  EXPECT_THAT(desktop.alert.shown(), IsEmpty());
  EXPECT_THAT(logMessages(), ElementsAre("ombrix: send of 1 item(s) stopped before Ombrix answered; it may still "
                                         "add what it received"));
}
