#pragma once

#include <string_view>

// The plain-text log. Writes are stamped on the caller's thread and written by one
// serial background writer, so the caller never waits on the disk (unless the process chose
// writeOnCallingThread).
namespace Log {

// One line, "<UTC stamp> <message>", with the message's control characters escaped
// (Platform::escapeControls).
void write(std::string_view message);

// Returns when every line queued before the call has been written or dropped.
void flush();

// For a short-lived process that waits for its log before it exits anyway (the command line):
// from now on records are written on the caller's thread, and no writer thread is started,
// whose start and wake-up would cost more than the writes. Call before the first write.
void writeOnCallingThread();

}  // namespace Log
