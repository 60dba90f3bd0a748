#pragma once

#include <gio/gio.h>

#include <chrono>
#include <string>

namespace Platform::Linux {

// How long one exchange with the session bus may take. A bus that accepts a connection and never
// answers must cost a short wait and a log line, never a command that does not end.
inline constexpr std::chrono::milliseconds busLimit{3000};

// The process's shared session bus connection, the one GIO's own calls find and use, connected
// within `limit`. Null when there is no session bus, connecting failed, or the bus did not answer
// in time; `why` then says which, in words for the log.
GDBusConnection* sessionBusWithin(std::chrono::milliseconds limit, std::string& why);

// Puts every message queued on `bus` on the wire within `limit`; false, with `why`, otherwise.
bool flushWithin(GDBusConnection* bus, std::chrono::milliseconds limit, std::string& why);

}  // namespace Platform::Linux
