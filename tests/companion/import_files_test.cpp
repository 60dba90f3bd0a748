/*
 * Runs importFiles against a local ImportServer and checks both directions: the exact request that
 * goes out and the meaning taken from the answer. The fixture publishes the server's port and
 * token in api.json, which is how importFiles finds it. A test first sets what the server will do,
 * then imports, then looks at the outcome, the Problem or the recorded requests. Problems come in
 * two kinds here: notRunning when there is no usable endpoint or the connection ends before any
 * answer, and failed for other trouble, a timeout included.
 */
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "companion/import_server.h"
#include "companion/ombrix.h"
#include "fakes/fake_home.h"

namespace {

using Path = std::filesystem::path;
using Header = std::pair<std::string, std::string>;
using testing::ElementsAre;

// Distinctive on purpose: the garbled-answer test searches error messages for this text to show
// that the token does not leak into them.
constexpr const char* token = "s3cret-token";

std::string lower(std::string text) {
  // The unsigned char parameter matters, because std::tolower is undefined for negative char
  // values, which bytes outside ASCII can have.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The Problem importFiles raised, or none when it returned.
std::optional<Ombrix::Problem> problemOf(const std::vector<Path>& urls) {
  try {
    Ombrix::importFiles(urls);
  } catch (const Ombrix::Problem& problem) {
    // Just Problem is caught; another exception type escapes to GoogleTest and fails the test.
    return problem;
  }
  return std::nullopt;
}

// Ours in our order and spelling; the HTTP client's own Host, User-Agent, Accept and
// Content-Length aside.
std::vector<Header> ourHeaders(const ImportServer::Request& request) {
  std::vector<Header> ours;
  for (const Header& header : request.headers) {
    const std::string name = lower(header.first);
    // Names are compared in lower case, but the kept pairs retain their spelling. A header beyond
    // these four that the client adds by itself stays in the list and breaks the ElementsAre
    // checks.
    if (name != "host" && name != "user-agent" && name != "accept" && name != "content-length")
      ours.push_back(header);
  }
  return ours;
}

// GoogleTest builds a new fixture for each test, so requests and replies do not carry over. The
// server member is already listening when SetUp asks it for its port.
class ImportFiles : public testing::Test {
 protected:
  void SetUp() override { FakeHome::writeApiJson(server.apiJson(token)); }

  ImportServer server;
};

TEST_F(ImportFiles, PostsThePathsWithTheThreeHeadersInOrder) {
  const std::vector<Path> urls = {
      "/home/ann/a \"quoted\" name.png",
      "/home/ann/新建 文件夹/图片.png",
      "/home/ann/-leading\nnewline\\back\ttab\x01.png",
  };
  Ombrix::importFiles(urls);

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& request = requests.front();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/api/v1/import");
  EXPECT_EQ(request.body,
            R"({"items":[{"path":"\/home\/ann\/a \"quoted\" name.png"},)"
            R"({"path":"\/home\/ann\/新建 文件夹\/图片.png"},)"
            R"({"path":"\/home\/ann\/-leading\nnewline\\back\ttab\u0001.png"}]})");

  EXPECT_THAT(ourHeaders(request), ElementsAre(Header{"Authorization", std::string("Bearer ") + token},
                                Header{"content-type", "application/json"}, Header{"X-Ombrix-Client", "Tandrel"}));
}

TEST_F(ImportFiles, ALargeRequestKeepsItsOrderAndDoesNotWaitForContinue) {
  std::vector<Path> urls;
  // Two hundred paths make a body of roughly 8 KB. Some HTTP clients announce larger bodies with
  // "Expect: 100-continue" and pause for an interim answer; ImportServer reads the whole body
  // before it replies, so such a pause would be lost time.
  for (int i = 0; i < 200; ++i) urls.push_back("/srv/photos/第 " + std::to_string(i) + " 张.jpg");
  Ombrix::importFiles(urls);

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  for (const Header& header : requests.front().headers) EXPECT_NE(lower(header.first), "expect");
  const auto body = nlohmann::json::parse(requests.front().body);
  // Checked before the loop, which indexes the items by the positions in urls.
  ASSERT_EQ(body["items"].size(), urls.size());
  for (size_t i = 0; i < urls.size(); ++i) EXPECT_EQ(body["items"][i]["path"], urls[i].string());
}

TEST_F(ImportFiles, AnEmptyTokenIsStillSent) {
  FakeHome::writeApiJson(server.apiJson(""));
  Ombrix::importFiles({"/a"});
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  // ImportServer strips one leading blank from a header value and nothing at its end, so the space
  // after "Bearer" is still there to compare.
  EXPECT_THAT(ourHeaders(requests.front()), ElementsAre(Header{"Authorization", "Bearer "},
                                                        Header{"content-type", "application/json"},
                                                        Header{"X-Ombrix-Client", "Tandrel"}));
}

TEST_F(ImportFiles, AConfiguredProxyNeverSeesTheRequest) {
  // A second recording server plays the proxy, so a request sent the wrong way would be seen
  // rather than just lost.
  ImportServer proxy;
  const std::string address = "http://127.0.0.1:" + std::to_string(proxy.port());
  for (const char* name : {"http_proxy", "HTTP_PROXY", "ALL_PROXY", "all_proxy"}) setenv(name, address.c_str(), 1);
  unsetenv("no_proxy");
  unsetenv("NO_PROXY");
  Ombrix::importFiles({"/a"});
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_TRUE(proxy.requests().empty());
}

TEST_F(ImportFiles, ReadsEveryShapeOfAnAcceptedAnswer) {
  struct Case {
    std::string body;
    long added, duplicates, failed;
    std::vector<std::string> errors;
  };
  // With the enclosing object, deep reaches 66 levels and is refused. The fine row goes down to 43
  // (object, items array, item object and 40 arrays) and is accepted, so the limit must lie
  // between the two.
  const std::string deep = std::string(65, '[') + std::string(65, ']');
  const std::string fine = std::string(40, '[') + std::string(40, ']');
  // Each count is judged alone: 3.0 is taken as 3, while 2.5, "2", true and 1e300 count as 0 and
  // leave the other counts intact. An error that is not text is passed over, but an item that is
  // no object empties the whole error list. The NUL row passes its length of 16 (11 + 1 + 4)
  // because a plain C string would end at the NUL.
  const Case cases[] = {
      {R"({"added":2,"duplicates":1,"failed":1,"items":[{"path":"\/a"},{"path":"\/b","error":"读不了"}]})", 2, 1, 1,
       {"读不了"}},
      // A key given twice counts by its last value.
      {R"({"added":1,"added":"x","failed":1,"failed":2,"items":[{"error":"a"}],"items":5})", 0, 0, 2, {}},
      {R"({"items":7,"items":[{"error":"a","error":5},{"error":5,"error":"b"},{"x":{"error":"c"}}]})", 0, 0, 0,
       {"b"}},
      {R"({"failed":1,"x":)" + fine + R"(,"items":[{"error":)" + fine + R"(},{"error":"b","y":[[{}]]}]})", 0, 0, 1,
       {"b"}},
      // Nesting deeper than any answer needs, and a NUL byte, spoil the whole answer.
      {R"({"added":1,"x":)" + deep + "}", 0, 0, 0, {}},
      {std::string("{\"added\":1}\0junk", 16), 0, 0, 0, {}},
      {R"({"added":"2","duplicates":1})", 0, 1, 0, {}},
      {R"({"added":3.0,"duplicates":2.5,"failed":true})", 3, 0, 0, {}},
      {R"({"added":1e300,"failed":2})", 0, 0, 2, {}},
      {R"({"failed":3,"items":[{"error":""},{"error":5},{},{"error":"b"}]})", 0, 0, 3, {"", "b"}},
      {R"({"failed":2,"items":[{"error":"a"},"b"]})", 0, 0, 2, {}},
      {R"({"failed":1,"items":{"error":"a"}})", 0, 0, 1, {}},
      {R"({"added":1,"items":[]})", 1, 0, 0, {}},
      {R"([{"added":1}])", 0, 0, 0, {}},
      {"not json at all", 0, 0, 0, {}},
      {"", 0, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.substr(0, 200));
    server.answer(200, c.body);
    // The counts come from the answer and are not checked against the paths sent: the first row
    // reports 2 + 1 + 1 = 4 for two files.
    const Ombrix::Outcome outcome = Ombrix::importFiles({"/a", "/b"});
    EXPECT_EQ(outcome.added, c.added);
    EXPECT_EQ(outcome.duplicates, c.duplicates);
    EXPECT_EQ(outcome.failed, c.failed);
    EXPECT_EQ(outcome.errors, c.errors);
  }
}

TEST_F(ImportFiles, AnyOtherStatusFailsWithTheAnswersErrorText) {
  struct Case {
    int status;
    const char* body;
    std::string extraHeaders;
    const char* message;
  };
  // The redirect points back at this same server, so following it would add one request to the
  // total compared at the end.
  const std::string elsewhere = "Location: http://127.0.0.1:" + std::to_string(server.port()) + "/elsewhere\r\n";
  // Just 200 is success; 201 and 204 fail too. An error that is text is passed on even when empty,
  // whereas a missing or non-text one gives the fixed message.
  const Case cases[] = {
      {401, R"({"error":"令牌不对"})", "", "令牌不对"},
      {500, "", "", "Ombrix 拒绝了请求"},
      {500, "<html>oops</html>", "", "Ombrix 拒绝了请求"},
      {403, R"({"error":5})", "", "Ombrix 拒绝了请求"},
      {400, R"({"error":""})", "", ""},
      {201, R"({"added":1})", "", "Ombrix 拒绝了请求"},
      {204, "", "", "Ombrix 拒绝了请求"},
      {307, R"({"error":"moved"})", elsewhere, "moved"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    server.answer(c.status, c.body, c.extraHeaders);
    const auto problem = problemOf({"/a"});
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->kind, Ombrix::Problem::Kind::failed);
    EXPECT_EQ(problem->message, c.message);
  }
  // A redirect is never followed: the token goes nowhere else.
  EXPECT_EQ(server.requests().size(), std::size(cases));
}

TEST_F(ImportFiles, RefusedOrDroppedBeforeAnyAnswerMeansNotRunning) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
  };
  // Keeps its port bound without listening, so connecting is refused and no other program can take
  // the number meanwhile.
  DeadPort dead;
  // In the last two rows the server has read the whole request before it drops the connection;
  // without a single byte of answer that still counts as notRunning.
  const Case cases[] = {
      {"nothing listens", [&] { FakeHome::writeApiJson(R"({"port":)" + std::to_string(dead.port()) + R"(,"token":"t"})"); }},
      {"closed without an answer", [&] { server.behave(ImportServer::Way::closeQuiet); }},
      {"reset", [&] { server.behave(ImportServer::Way::reset); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes the first row, which points api.json at the dead port.
    FakeHome::writeApiJson(server.apiJson(token));
    c.arrange();
    const auto problem = problemOf({"/a"});
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->kind, Ombrix::Problem::Kind::notRunning);
  }
}

// The service is there and said something: starting Ombrix again would not help, and the import
// may have happened.
TEST_F(ImportFiles, AGarbledAnswerOrOtherTroubleFailsWithAReadableText) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string message;  // empty: any non-empty text from the HTTP client
    const char* timeoutMs = nullptr;
  };
  std::string streamed = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
  // 17 MiB with no announced length, so the excess shows only while bytes arrive. The row
  // announcing 20000000 sends a body of two bytes, so there the header alone must be enough.
  streamed.append(17 * 1024 * 1024, ' ');
  const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
  // Chunk sizes are hexadecimal: "20" promises 32 bytes and 9 follow, while "zz" is no number. The
  // negative count arrives in a complete, well-formed answer of 27 bytes, so its message is about
  // the content and not the transfer.
  const Case cases[] = {
      {"silent service", [&] { server.behave(ImportServer::Way::silent); }, "", "300"},
      {"not HTTP", [&] { server.raw("hello, " + std::string(token) + "\r\n"); }, ""},
      {"bad status line", [&] { server.raw("HTTP/1.1 2x0 OK\r\nContent-Length: 2\r\n\r\n{}"); }, ""},
      {"bad length", [&] { server.raw("HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n{}"); }, ""},
      {"broken chunked encoding", [&] { server.raw(chunked + "zz\r\n{}\r\n0\r\n\r\n"); }, ""},
      {"chunked answer cut short", [&] { server.raw(chunked + "20\r\n{\"added\":"); }, ""},
      {"closed halfway through the answer",
       [&] { server.raw("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"added\":"); }, ""},
      {"reset halfway through the answer",
       [&] {
         // Nine of the 100 announced bytes arrive before the reset. That partial answer is what
         // makes this failed, where a reset before any byte means notRunning.
         server.raw("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"added\":", ImportServer::Way::replyThenReset);
       },
       ""},
      {"closed after an interim answer", [&] { server.raw("HTTP/1.1 100 Continue\r\n\r\n"); }, ""},
      {"reset after the status line",
       [&] { server.raw("HTTP/1.1 200 OK\r\n", ImportServer::Way::replyThenReset); }, ""},
      {"announced answer too large",
       [&] { server.raw("HTTP/1.1 200 OK\r\nContent-Length: 20000000\r\n\r\n{}"); }, "Ombrix 的回答太大了"},
      {"streamed answer too large", [&] { server.raw(streamed); }, "Ombrix 的回答太大了"},
      {"negative count",
       [&] { server.raw("HTTP/1.1 200 OK\r\nContent-Length: 27\r\n\r\n{\"added\":2,\"duplicates\":-1}"); },
       "Ombrix 的回答有误（数量是负数）"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    // Shortens the silent row to 300 ms. The server handles one connection at a time, so the next
    // row is served once this client has given up and closed.
    if (c.timeoutMs) setenv("TDL_OMBRIX_TIMEOUT_MS", c.timeoutMs, 1);
    const auto problem = problemOf({"/a"});
    // Cleared before the assertions, since a failing ASSERT_TRUE returns at once and would leave
    // the short timeout set.
    unsetenv("TDL_OMBRIX_TIMEOUT_MS");
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->kind, Ombrix::Problem::Kind::failed);
    if (c.message.empty())
      EXPECT_FALSE(problem->message.empty());
    else
      EXPECT_EQ(problem->message, c.message);
    // The "not HTTP" row sends the token back in its reply, so a message quoting the raw answer
    // would be caught here.
    EXPECT_EQ(problem->message.find(token), std::string::npos) << problem->message;
  }
}

TEST_F(ImportFiles, NoUsableEndpointMeansNotRunningAndNothingIsSent) {
  const std::string port = std::to_string(server.port());
  // Adding 65536 gives a number whose low 16 bits are the real port: 40000 becomes 105536, which
  // would reach the server if it were cut to 16 bits. In the last row the port is right, so the
  // token alone, with its decoded line break, must make the endpoint unusable.
  const std::optional<std::string> files[] = {
      std::nullopt,
      R"({"port":"8080","token":"t"})",
      R"({"port":0,"token":"t"})",
      R"({"port":70000,"token":"t"})",
      R"({"port":-1,"token":"t"})",
      R"({"port":)" + std::to_string(server.port() + 65536) + R"(,"token":"t"})",
      R"({"port":)" + port + R"(,"token":"t\r\nX-Injected: 1"})",
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.value_or("(no file)"));
    if (file)
      FakeHome::writeApiJson(*file);
    else
      FakeHome::removeApiJson();
    const auto problem = problemOf({"/a"});
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->kind, Ombrix::Problem::Kind::notRunning);
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(ImportFiles, APathThatIsNotUtf8FailsBeforeAnythingIsSent) {
  // The good path comes first, so the empty request list shows that the whole list is checked
  // before anything is sent.
  const auto problem = problemOf({"/home/ann/fine.png", "/home/ann/bad\xff\xfe.png"});
  ASSERT_TRUE(problem);
  EXPECT_EQ(problem->kind, Ombrix::Problem::Kind::failed);
  // Each invalid byte becomes one U+FFFD, and the message names the file without its folder.
  EXPECT_EQ(problem->message, "“bad\uFFFD\uFFFD.png”的路径不是 UTF-8 文本，无法交给 Ombrix");
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(ImportFiles, TransfersMayRunAtTheSameTime) {
  server.answer(200, R"({"added":1})");
  std::vector<std::thread> threads;
  std::atomic<int> added{0};
  // Each thread captures i by value because the loop goes on changing it. The server takes the
  // connections in turn while the others wait in its listen queue.
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&, i] { added += Ombrix::importFiles({"/file" + std::to_string(i)}).added; });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(added, 4);
  EXPECT_EQ(server.requests().size(), 4u);
}

}  // namespace
