#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A stand-in for Ombrix's import service: a real HTTP listener on 127.0.0.1 that records every
// request and answers each one as the test has set it up.
class ImportServer {
 public:
  struct Request {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;  // in the order sent
    std::string body;
  };

  enum class Way {
    reply,           // send the reply bytes, then close
    replyThenReset,  // send the reply bytes, then drop the connection with a reset
    closeQuiet,      // read the request, close without a word
    reset,           // read the request, drop the connection with a reset
    silent,          // read the request, never answer
  };

  ImportServer();
  ~ImportServer();
  ImportServer(const ImportServer&) = delete;
  ImportServer& operator=(const ImportServer&) = delete;

  long port() const { return port_; }
  std::string apiJson(const std::string& token) const;

  // A complete HTTP/1.1 answer with a Content-Length.
  void answer(int status, const std::string& body, const std::string& extraHeaders = "");
  // These exact bytes, then close (or reset).
  void raw(std::string bytes, Way way = Way::reply);
  void behave(Way way);

  std::vector<Request> requests() const;

 private:
  void run();
  void serve(int client);

  int listener_ = -1;
  long port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  Way way_ = Way::reply;
  std::string reply_;
  std::vector<Request> requests_;
  std::thread thread_;
};

// A port on 127.0.0.1 where nothing listens: bound but not listening, so no one else takes it.
class DeadPort {
 public:
  DeadPort();
  ~DeadPort();
  long port() const { return port_; }

 private:
  int socket_ = -1;
  long port_ = 0;
};
