/*
 * A small HTTP server on the loopback address whose answers and misbehaviour a test can choose.
 * One background thread accepts a connection, reads a single request to its end, records it, then
 * replies, resets, closes or stays silent. The test thread and the server thread share the way,
 * the reply and the recorded requests under one mutex. Since serve() copies way and reply once the
 * request is complete, a test must set them before it sends. DeadPort reuses the socket helper
 * without listening.
 */
#include "companion/import_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace {

// After a bind to port 0 the kernel has picked a free port; getsockname is how to learn which, in
// network byte order.
long boundPort(int fd) {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  return ntohs(address.sin_port);
}

int loopbackSocket() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) throw std::runtime_error("bind failed");
  return fd;
}

// A hang-up or socket error also counts as readable, so the recv or accept that follows reports
// it. A timeout gives false.
bool readable(int fd, int milliseconds) {
  pollfd one{fd, POLLIN, 0};
  return poll(&one, 1, milliseconds) > 0;
}

std::string reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 401: return "Unauthorized";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

}  // namespace

ImportServer::ImportServer() {
  listener_ = loopbackSocket();
  if (listen(listener_, 16) != 0) throw std::runtime_error("listen failed");
  port_ = boundPort(listener_);
  // The default reply is set before the thread starts, so even the first connection finds one.
  answer(200, R"({"added":0})");
  thread_ = std::thread([this] { run(); });
}

ImportServer::~ImportServer() {
  // The idle loop and the silent loop look at this flag about every 20 ms. The listener is closed
  // after the join because the thread polls it until then.
  stopping_ = true;
  thread_.join();
  close(listener_);
}

std::string ImportServer::apiJson(const std::string& token) const {
  return R"({"port":)" + std::to_string(port_) + R"(,"token":")" + token + R"("})";
}

// extraHeaders must be whole lines, each ending in CRLF, as they are pasted between two headers.
void ImportServer::answer(int status, const std::string& body, const std::string& extraHeaders) {
  raw("HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\nContent-Type: application/json\r\n" +
      extraHeaders + "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
}

void ImportServer::raw(std::string bytes, Way way) {
  std::lock_guard lock(mutex_);
  way_ = way;
  reply_ = std::move(bytes);
}

void ImportServer::behave(Way way) {
  std::lock_guard lock(mutex_);
  way_ = way;
}

std::vector<ImportServer::Request> ImportServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void ImportServer::run() {
  while (!stopping_) {
    if (!readable(listener_, 20)) continue;
    const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    serve(client);
    close(client);
  }
}

void ImportServer::serve(int client) {
  std::string data;
  char buffer[65536];
  // False means stop: nothing came for five seconds, the client closed, or recv failed. serve()
  // then returns without recording the request.
  auto receive = [&] {
    if (!readable(client, 5000)) return false;
    const ssize_t n = recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    data.append(buffer, static_cast<size_t>(n));
    return true;
  };

  size_t headEnd;
  while ((headEnd = data.find("\r\n\r\n")) == std::string::npos)
    if (!receive()) return;

  Request request;
  const size_t firstEnd = data.find("\r\n");
  const std::string first = data.substr(0, firstEnd);
  const size_t space = first.find(' ');
  request.method = first.substr(0, space);
  // The target lies between the first and last space: in "POST /api/v1/import HTTP/1.1" these are
  // at 4 and 19, which leaves 19 - 4 - 1 = 14 characters.
  request.target = first.substr(space + 1, first.rfind(' ') - space - 1);
  size_t length = 0;
  for (size_t at = firstEnd + 2; at < headEnd;) {
    const size_t end = data.find("\r\n", at);
    const std::string line = data.substr(at, end - at);
    const size_t colon = line.find(':');
    std::string value = line.substr(colon + 1);
    if (!value.empty() && value.front() == ' ') value.erase(0, 1);
    if (line.substr(0, colon) == "Content-Length") length = std::stoul(value);
    request.headers.emplace_back(line.substr(0, colon), value);
    at = end + 2;
  }
  // The 4 is the blank line that ends the head. Without a Content-Length the length stays 0 and no
  // body is awaited.
  while (data.size() < headEnd + 4 + length)
    if (!receive()) return;
  request.body = data.substr(headEnd + 4);

  Way way;
  std::string reply;
  {
    std::lock_guard lock(mutex_);
    // Recorded before any byte is sent, so a client that has its answer can rely on requests()
    // containing it. The lock ends before the slow sending.
    requests_.push_back(std::move(request));
    way = way_;
    reply = reply_;
  }
  const auto resetOnClose = [client] {
    // Lingering with a zero timeout makes the later close() in run() send a reset instead of an
    // orderly end.
    const linger hard{1, 0};
    setsockopt(client, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  };
  switch (way) {
    case Way::reply:
    case Way::replyThenReset:
      for (size_t sent = 0; sent < reply.size();) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the test program.
        const ssize_t n = send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;  // the client gave up, as it may
        sent += static_cast<size_t>(n);
      }
      if (way == Way::replyThenReset) {
        // A reset throws away what the client has not read yet; give it time to read the bytes.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        resetOnClose();
      }
      break;
    case Way::closeQuiet:
      break;
    case Way::reset:
      resetOnClose();
      break;
    case Way::silent:
      // Until the test ends or the client gives up.
      while (!stopping_) {
        if (readable(client, 20) && recv(client, buffer, sizeof buffer, 0) <= 0) break;
      }
      break;
  }
}

// Members are initialised in declaration order, so socket_ has to be declared before port_, which
// is read from it.
DeadPort::DeadPort() : socket_(loopbackSocket()), port_(boundPort(socket_)) {}

DeadPort::~DeadPort() { close(socket_); }
