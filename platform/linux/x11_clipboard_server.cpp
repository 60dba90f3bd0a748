// tandrel-x11-clipboard: puts the text read from standard input on the X11 CLIPBOARD and serves
// it until another program takes the clipboard.
//
// xclip and xsel both drop large texts when two programs read them at once (a paste while a
// clipboard manager copies the new text), and xclip's own reader can hang on them. This server
// keeps one incremental (INCR) transfer per requestor and property for a text longer than one
// request, so any number of readers are served side by side, and it finishes the transfers under
// way when it loses the clipboard.
//
// It exits 0 once the clipboard is ours, leaving a copy of itself in the background to serve it,
// and also when a newer copy took the clipboard before ours got there; 1 when the display cannot
// be reached, 2 when the input is too large or unreadable, 3 when the server gave the clipboard to
// nobody, 4 when no copy could stay behind to serve it.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Base64 of all the pictures of one choice stays below 64 MiB; a path list of a huge selection
// below this too.
constexpr size_t kMaxText = 256u << 20;
// A reader that stops taking chunks for this long is given up on.
constexpr auto kStalled = std::chrono::seconds(30);

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

bool readAll(int fd, std::string& text) {
  std::array<char, 1 << 16> buffer;
  for (;;) {
    const ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n == 0) return true;
    if (n < 0) return false;
    if (text.size() + size_t(n) > kMaxText) return false;
    text.append(buffer.data(), size_t(n));
  }
}

struct Atoms {
  xcb_atom_t clipboard, targets, timestamp, multiple, incr, atom, integer, utf8, text, plainUtf8, plain, string,
      timeProperty;
};

Atoms internAtoms(xcb_connection_t* c) {
  const char* names[] = {"CLIPBOARD", "TARGETS",    "TIMESTAMP", "MULTIPLE", "INCR",   "ATOM",
                         "INTEGER",   "UTF8_STRING", "TEXT",      "text/plain;charset=utf-8",
                         "text/plain", "STRING",     "_TANDREL_CLIPBOARD_TIME"};
  constexpr size_t count = sizeof names / sizeof *names;
  xcb_intern_atom_cookie_t cookies[count];
  for (size_t i = 0; i < count; ++i) cookies[i] = xcb_intern_atom(c, 0, uint16_t(std::strlen(names[i])), names[i]);
  xcb_atom_t atoms[count];
  for (size_t i = 0; i < count; ++i) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookies[i], nullptr), &std::free);
    atoms[i] = reply ? reply->atom : XCB_NONE;
  }
  return {atoms[0], atoms[1], atoms[2], atoms[3], atoms[4], atoms[5], atoms[6],
          atoms[7], atoms[8], atoms[9], atoms[10], atoms[11], atoms[12]};
}

// One incremental transfer: the reader deletes the property, we put the next chunk there; an
// empty chunk ends it.
struct Transfer {
  xcb_window_t requestor;
  xcb_atom_t property;
  xcb_atom_t type;
  size_t offset;
  Clock::time_point lastSeen;
};

class Server {
 public:
  Server(xcb_connection_t* c, xcb_window_t window, const Atoms& atoms, std::string text, size_t chunk)
      : c_(c), window_(window), a_(atoms), text_(std::move(text)), chunk_(chunk),
        ascii_(std::all_of(text_.begin(), text_.end(), [](char ch) { return (unsigned char)ch < 0x80; })) {}

  // A server timestamp for the ownership: ICCCM asks for one, not CurrentTime.
  xcb_timestamp_t serverTime() {
    xcb_change_property(c_, XCB_PROP_MODE_APPEND, window_, a_.timeProperty, a_.string, 8, 0, "");
    xcb_flush(c_);
    while (xcb_generic_event_t* event = xcb_wait_for_event(c_)) {
      std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
      if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) continue;
      auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
      if (notify->window == window_ && notify->atom == a_.timeProperty) return notify->time;
    }
    return XCB_CURRENT_TIME;
  }

  enum class Taken { ours, newer, refused };

  // The server ignores an ownership older than the last change, so another owner now came after
  // us: to the user, the same as that copy coming a moment later.
  Taken takeClipboard() {
    time_ = serverTime();
    xcb_set_selection_owner(c_, window_, a_.clipboard, time_);
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, a_.clipboard), nullptr), &std::free);
    if (!owner || owner->owner == XCB_NONE) return Taken::refused;
    return owner->owner == window_ ? Taken::ours : Taken::newer;
  }

  void serve() {
    const int fd = xcb_get_file_descriptor(c_);
    while (!xcb_connection_has_error(c_) && (owner_ || !transfers_.empty())) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
        handle(event);
        std::free(event);
      }
      dropStalled();
      if (!owner_ && transfers_.empty()) break;
      xcb_flush(c_);
      pollfd readable{fd, POLLIN, 0};
      poll(&readable, 1, transfers_.empty() ? -1 : 1000);
    }
  }

 private:
  void handle(xcb_generic_event_t* event) {
    switch (event->response_type & 0x7f) {
      case XCB_SELECTION_REQUEST: answer(*reinterpret_cast<xcb_selection_request_event_t*>(event)); break;
      case XCB_PROPERTY_NOTIFY: next(*reinterpret_cast<xcb_property_notify_event_t*>(event)); break;
      case XCB_SELECTION_CLEAR:
        if (reinterpret_cast<xcb_selection_clear_event_t*>(event)->selection == a_.clipboard) owner_ = false;
        break;
      default: break;  // errors about readers that went away: their transfers time out
    }
  }

  bool isText(xcb_atom_t target) const {
    return target == a_.utf8 || target == a_.plainUtf8 || target == a_.text ||
           ((target == a_.string || target == a_.plain) && ascii_);
  }

  void answer(const xcb_selection_request_event_t& request) {
    // Readers from before ICCCM 2 name no property: the target is then the property.
    const xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
    const bool served = owner_ && request.selection == a_.clipboard && put(request.requestor, property, request.target);
    notify(request, served ? property : XCB_NONE);
  }

  bool put(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t target) {
    if (target == a_.targets) {
      std::vector<xcb_atom_t> targets{a_.targets, a_.timestamp, a_.utf8, a_.plainUtf8, a_.text};
      if (ascii_) targets.insert(targets.end(), {a_.string, a_.plain});
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, a_.atom, 32, uint32_t(targets.size()),
                          targets.data());
    } else if (target == a_.timestamp) {
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, a_.integer, 32, 1, &time_);
    } else if (isText(target)) {
      const xcb_atom_t type = target == a_.text ? a_.utf8 : target;
      if (text_.size() <= chunk_)
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, type, 8, uint32_t(text_.size()),
                            text_.data());
      else
        startIncremental(requestor, property, type);
    } else {
      return false;  // MULTIPLE and anything else we do not have
    }
    return true;
  }

  void startIncremental(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type) {
    // A reader asking again on the same property starts over.
    std::erase_if(transfers_, [&](const Transfer& t) { return t.requestor == requestor && t.property == property; });
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c_, requestor, XCB_CW_EVENT_MASK, &mask);
    const uint32_t size = uint32_t(text_.size());
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, a_.incr, 32, 1, &size);
    transfers_.push_back({requestor, property, type, 0, Clock::now()});
  }

  void next(const xcb_property_notify_event_t& event) {
    if (event.state != XCB_PROPERTY_DELETE) return;
    auto transfer = std::find_if(transfers_.begin(), transfers_.end(), [&](const Transfer& t) {
      return t.requestor == event.window && t.property == event.atom;
    });
    if (transfer == transfers_.end()) return;
    // The first delete is the reader taking the INCR announcement; the last chunk sent is empty.
    const size_t length = std::min(chunk_, text_.size() - transfer->offset);
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, transfer->requestor, transfer->property, transfer->type, 8,
                        uint32_t(length), text_.data() + transfer->offset);
    // The reader's window keeps our event mask: another transfer to it may still be under way.
    if (length == 0) {
      transfers_.erase(transfer);
      return;
    }
    transfer->offset += length;
    transfer->lastSeen = Clock::now();
  }

  void notify(const xcb_selection_request_event_t& request, xcb_atom_t property) {
    // Events are sent as 32 bytes; the notify record is shorter.
    char event[32] = {};
    auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event);
    notify->response_type = XCB_SELECTION_NOTIFY;
    notify->time = request.time;
    notify->requestor = request.requestor;
    notify->selection = request.selection;
    notify->target = request.target;
    notify->property = property;
    xcb_send_event(c_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, event);
  }

  void dropStalled() {
    const auto now = Clock::now();
    std::erase_if(transfers_, [&](const Transfer& t) { return now - t.lastSeen > kStalled; });
  }

  xcb_connection_t* c_;
  xcb_window_t window_;
  Atoms a_;
  std::string text_;
  size_t chunk_;
  bool ascii_;
  xcb_timestamp_t time_ = XCB_CURRENT_TIME;
  bool owner_ = true;
  std::vector<Transfer> transfers_;
};

}  // namespace

int main() {
  int screenNumber = 0;
  // Closed on every way out, a failed connection too (sanitizer builds count it as a leak).
  const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(nullptr, &screenNumber),
                                                                               &xcb_disconnect);
  xcb_connection_t* c = connection.get();
  if (xcb_connection_has_error(c)) return 1;
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
  if (screens.rem == 0) return 1;
  std::string text;
  if (!readAll(STDIN_FILENO, text)) return 2;

  const xcb_window_t window = xcb_generate_id(c);
  const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screens.data->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
  const Atoms atoms = internAtoms(c);
  // A text that fits in one request (the length is counted in four-byte words, 16 MiB with
  // BIG-REQUESTS), with room for the request's header, goes at once, as GTK sends it: mutter 51
  // hands Wayland applications nothing of a text sent in parts. Longer texts go in such chunks.
  const size_t chunk = size_t(xcb_get_maximum_request_length(c)) * 4 - 64;
  Server server(c, window, atoms, std::move(text), chunk);
  switch (server.takeClipboard()) {
    case Server::Taken::ours: break;
    case Server::Taken::newer: return 0;
    case Server::Taken::refused: return 3;
  }
  xcb_flush(c);

  // The clipboard is ours before the caller hears so; a copy of this process serves it, in a
  // session of its own so that a closed terminal does not end it.
  const pid_t child = fork();
  if (child < 0) return 4;
  if (child > 0) _exit(0);
  setsid();
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null >= 0) {
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    close(null);
  }
  [[maybe_unused]] const int stayed = chdir("/");  // only so that no mounted folder is held
  server.serve();
  return 0;
}
