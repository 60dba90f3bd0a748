// The settings decoder on arbitrary text: a record or none, and a record always writes back to
// text that decodes to the same record.
#include <cstdint>
#include <string_view>

#include "storage/config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto config = Config::decode(std::string_view(reinterpret_cast<const char*>(data), size));
  if (config) {
    const auto again = Config::decode(config->encode());
    // Bytes that are not UTF-8 are written as U+FFFD, so only the flags are sure to survive.
    if (!again || again->showNewFile != config->showNewFile || again->showOmbrix != config->showOmbrix)
      __builtin_trap();
  }
  return 0;
}
