/*
 * Asks a Wayland compositor whether it announces a data-control protocol, under one absolute
 * deadline shared by connecting and reading. The socket is connected first and then handed to
 * libwayland; a registry request followed by a sync lets the listeners fill one Answer, which the
 * read loop watches until the sync reply sets done. A failure on the way gives unreachable with a
 * reason.
 */
#include "platform/linux/wayland_compositor.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/translation.h"

namespace Platform::Linux {
namespace {

using Clock = std::chrono::steady_clock;
using Access = CompositorClipboard::Access;

CompositorClipboard unreachable(std::string why) { return {Access::unreachable, std::move(why)}; }

// Clamped at 0 because poll takes a negative timeout as no limit: 5 ms past the deadline gives 0,
// so poll returns at once.
int remainingMilliseconds(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? int(left) : 0;
}

// The socket as libwayland finds it: WAYLAND_DISPLAY as a path, or a name under XDG_RUNTIME_DIR.
// Connected without blocking: a full backlog is tried again until the deadline.
int connectSocket(const std::string& display, Clock::time_point deadline, std::string& why) {
  std::string path = display;
  if (path.empty() || path.front() != '/') {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') {
      why = Tr::tr("没有设置 XDG_RUNTIME_DIR");
      return -1;
    }
    path = std::string(runtime) + "/" + display;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The terminating null must fit too: with Linux's 108-byte sun_path, a path of 107 bytes passes
  // and one of 108 is refused.
  if (path.size() >= sizeof address.sun_path) {
    why = std::strerror(ENAMETOOLONG);
    return -1;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    why = std::strerror(errno);
    return -1;
  }
  for (;;) {
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
    if (errno != EAGAIN && errno != EINTR) break;
    if (Clock::now() >= deadline) {
      errno = ETIMEDOUT;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The text is taken before close, which may change errno.
  why = std::strerror(errno);
  close(fd);
  return -1;
}

struct Answer {
  bool dataControl = false;
  bool done = false;
};

void global(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
  if (std::strcmp(interface, "ext_data_control_manager_v1") == 0 ||
      std::strcmp(interface, "zwlr_data_control_manager_v1") == 0)
    static_cast<Answer*>(data)->dataControl = true;
}
// Does nothing, but the listener needs the entry: libwayland aborts on an event whose handler is
// null.
void globalRemoved(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry{global, globalRemoved};

void synced(void* data, wl_callback*, uint32_t) { static_cast<Answer*>(data)->done = true; }
const wl_callback_listener kSync{synced};

// Every global is announced before the reply to a sync sent after the registry was asked for.
bool readGlobals(wl_display* display, Answer& answer, Clock::time_point deadline, std::string& why) {
  const int fd = wl_display_get_fd(display);
  while (!answer.done) {
    // A nonzero result means events are already queued; they are dispatched first, and the loop
    // then checks done again before it would wait for more.
    if (wl_display_prepare_read(display) != 0) {
      if (wl_display_dispatch_pending(display) < 0) break;
      continue;
    }
    // EAGAIN means the socket's send buffer is full, which is no failure; the rest goes out with a
    // later flush.
    const bool flushed = wl_display_flush(display) >= 0 || errno == EAGAIN;
    pollfd ready{fd, POLLIN, 0};
    const int polled = flushed ? poll(&ready, 1, remainingMilliseconds(deadline)) : -1;
    if (polled <= 0) {
      // Each successful prepare_read must be paired with a read or a cancel before leaving or
      // retrying.
      wl_display_cancel_read(display);
      // A signal only restarts the wait; the deadline is absolute, so the retry gets just the time
      // left.
      if (polled < 0 && errno == EINTR) continue;
      why = polled == 0 ? Tr::tr("合成器没有应答") : std::strerror(errno);
      return false;
    }
    if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0) break;
  }
  if (!answer.done) {
    why = std::strerror(wl_display_get_error(display));
    return false;
  }
  return true;
}

}  // namespace

CompositorClipboard askCompositor(const std::string& name, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  std::string why;
  const int fd = connectSocket(name, deadline, why);
  if (fd < 0) return unreachable(why);
  wl_display* display = wl_display_connect_to_fd(fd);  // owns fd from here on, closing it on failure too
  if (display == nullptr) return unreachable(std::strerror(errno));
  Answer answer;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistry, &answer);
  wl_callback* sync = wl_display_sync(display);
  wl_callback_add_listener(sync, &kSync, &answer);
  const bool answered = readGlobals(display, answer, deadline, why);
  // The proxies are destroyed before the connection they belong to.
  wl_callback_destroy(sync);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  if (!answered) return unreachable(why);
  // A compositor that answered without announcing either protocol is none, not unreachable, and
  // carries no reason.
  return {answer.dataControl ? Access::dataControl : Access::none, {}};
}

}  // namespace Platform::Linux
