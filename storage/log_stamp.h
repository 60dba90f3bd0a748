#pragma once

#include <ctime>
#include <string>

namespace Log::detail {

// A moment as ISO 8601 UTC to the second, "2025-06-01T08:15:30Z" (20 characters).
std::string stamp(std::time_t seconds);

// The current moment in that form.
std::string stampNow();

}  // namespace Log::detail
