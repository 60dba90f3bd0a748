#pragma once

#include <gio/gio.h>

#include <chrono>
#include <optional>
#include <string>

namespace Platform::Linux {

// How long one exchange with the session bus may take. A bus that accepts a connection and never
// answers must cost a short wait and a log line, never a command that does not end.
inline constexpr std::chrono::milliseconds busLimit{3000};

// How long the bus may take to start an application and hand it a call: dbus-daemon's own limit
// for starting a service.
inline constexpr std::chrono::milliseconds activationLimit{25000};

// The process's shared session bus connection, the one GIO's own calls find and use, connected
// within `limit`. Null when there is no session bus, connecting failed, or the bus did not answer
// in time (`timedOut` is then set); `why` then says which, in words for the log.
GDBusConnection* sessionBusWithin(std::chrono::milliseconds limit, std::string& why, bool* timedOut = nullptr);

// A method on a bus name's object.
struct BusMethod {
  std::string name, path, interface, method;
};

// Calls the method with `parameters` (floating, consumed) and waits for its answer at most `limit`.
// None when it answered; else why not, in words: its error, or that it did not answer in time.
std::optional<std::string> callWithin(GDBusConnection* bus, const BusMethod& method, GVariant* parameters,
                                      std::chrono::milliseconds limit);

// Puts every message queued on `bus` on the wire within `limit`; false, with `why`, otherwise.
bool flushWithin(GDBusConnection* bus, std::chrono::milliseconds limit, std::string& why);

}  // namespace Platform::Linux
