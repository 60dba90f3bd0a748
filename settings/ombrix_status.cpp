/*
 * Probes the import service with a bare TCP connection: it reads the endpoint, connects without
 * blocking, waits a bounded time and closes the socket without sending anything.
 */
#include "settings/ombrix_status.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "companion/importer.h"
#include "companion/ombrix.h"

namespace Settings {

bool ombrixAnswers() {
  const auto endpoint = Ombrix::endpoint();
  if (!endpoint || !Ombrix::usable(*endpoint)) return false;
  const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (socket < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(endpoint->port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool answered = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  // EINPROGRESS means that the attempt goes on; any other error is a final no.
  if (!answered && errno == EINPROGRESS) {
    pollfd waiting{socket, POLLOUT, 0};
    // Writable only says that the attempt has ended, refused or not, so SO_ERROR decides. A
    // timeout leaves `answered` false.
    if (::poll(&waiting, 1, 1000) == 1) {
      int error = 0;
      socklen_t size = sizeof error;
      answered = ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
  }
  ::close(socket);
  return answered;
}

}  // namespace Settings
