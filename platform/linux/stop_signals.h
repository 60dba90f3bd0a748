#pragma once

namespace Platform::Linux {

// SIGINT and SIGTERM ask the running batch to stop, as the stop of its progress does: it ends
// after the current item and cleans up. The handler only sets a flag; it is given once, so a
// second signal ends the process at once.
void stopOnSignals();

// Whether one of those signals arrived.
bool stopSignalled();

// The first of those signals that arrived, or 0.
int stopSignal();

}  // namespace Platform::Linux
