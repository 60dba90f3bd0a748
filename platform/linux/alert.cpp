#include "platform/linux/alert.h"

#include <glib.h>

#include <cstdio>

#include "platform/escape_controls.h"
#include "platform/linux/child_process.h"
#include "platform/linux/session_bus.h"
#include "platform/short_message.h"

namespace Platform::Linux {

void Alert::show(const std::string& title, const std::string& whole) {
  // A long list is shown as its first lines and a count: whole, it would be one argument too
  // large to start notify-send with, and a line on the terminal nobody reads.
  const std::string message = shortMessage(whole);
  // The terminal gets the message with its control characters escaped; the notification, which
  // shows them harmlessly, keeps its line breaks.
  const std::string line = title + ": " + escapeControls(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);

  if (!hasGraphicalSession() || !hasSessionBus()) return;
  // Notification servers read the body as markup, so a file name with "&" or "<" must be escaped
  // to arrive as written. "--" keeps a message that begins with "-" from reading as an option.
  g_autofree char* body = g_markup_escape_text(message.c_str(), static_cast<gssize>(message.size()));
  // notify-send waits for the bus without limit; on a bus that never answers it would stay
  // behind for good, one process per alert, so it gets a few seconds.
  startDetached({"timeout", "10", "notify-send", "--app-name=Tandrel", "--", title, body}, {}, true);
}

}  // namespace Platform::Linux
