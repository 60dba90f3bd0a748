#pragma once

#include <string_view>

// The plain-text log. Writes are stamped on the caller's thread and written by one
// serial background writer; the caller never waits on the disk.
namespace Log {

void write(std::string_view message);

// Returns when every line queued before the call has been written or dropped.
void flush();

}  // namespace Log
