// The path list of `tandrel run --paths-from -` on arbitrary bytes: it is refused with
// PathListError, or every path is non-empty, holds no NUL, and the paths with a NUL after each
// are the input less its empty entries.
#include <cstdint>
#include <string>
#include <string_view>

#include "hosts/cli/path_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    std::string joined;
    for (const auto& path : parsePathList(bytes)) {
      if (path.empty() || path.find('\0') != std::string::npos) __builtin_trap();
      joined += path;
      joined += '\0';
    }
    std::string expected;
    for (std::size_t at = 0; at < bytes.size(); ++at)
      if (bytes[at] != '\0' || (at > 0 && bytes[at - 1] != '\0')) expected += bytes[at];
    if (joined != expected) __builtin_trap();
  } catch (const PathListError&) {
  }
  return 0;
}
