#pragma once

#include <ctime>

namespace Log::detail {

constexpr int kStampLength = 20;

// A moment as ISO 8601 UTC to the second, "2025-06-01T08:15:30Z", into out (no terminator).
void formatStamp(std::time_t seconds, char (&out)[kStampLength]);

}  // namespace Log::detail
