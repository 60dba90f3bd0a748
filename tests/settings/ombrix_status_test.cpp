/*
 * Checks ombrixAnswers() through the life of a service: no api.json, a listening port, a closed
 * port with the file left behind, and port 0.
 */
#include "settings/ombrix_status.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "desktop_folders.h"
#include "support/temp_dir.h"

namespace {

// A listening socket on 127.0.0.1 at a port the system picks.
int listenOnLoopback(int& port) {
  const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  // sin_port stays 0 from the initialisation, which asks bind for a free port; getsockname then
  // fills in the real one.
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (::bind(socket, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(socket, 4) != 0) return -1;
  ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size);
  port = ntohs(address.sin_port);
  return socket;
}

}  // namespace

TEST(OmbrixStatus, AnswersOnlyWhileTheServiceInApiJsonListens) {
  SettingsTest::DesktopFolders desktop;
  const auto apiJson = desktop.config() / "OMBRIX/api.json";
  EXPECT_FALSE(Settings::ombrixAnswers());  // never started

  int port = 0;
  // Nobody calls accept: the kernel completes connections from the backlog, so a caller can
  // connect but gets no reply.
  const int listening = listenOnLoopback(port);
  ASSERT_GE(listening, 0);
  TestSupport::writeFile(apiJson, "{\"port\": " + std::to_string(port) + ", \"token\": \"t\"}");
  EXPECT_TRUE(Settings::ombrixAnswers());

  ::close(listening);  // quit, leaving its api.json behind
  EXPECT_FALSE(Settings::ombrixAnswers());
  // Nothing can listen on port 0, so a readable file alone must not count as an answer.
  TestSupport::writeFile(apiJson, "{\"port\": 0, \"token\": \"t\"}");
  EXPECT_FALSE(Settings::ombrixAnswers());
}
