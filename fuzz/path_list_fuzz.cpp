// The path list of `tandrel run --paths-from -` on arbitrary bytes. The first byte chooses the
// count the writer announced (0: none, else the byte less one), the rest is the list. It is refused
// with PathListError, or every path is non-empty, holds no NUL, there are as many as announced,
// they hold at most 256 names in all, and the paths with a NUL after each are the list less its
// empty entries.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "hosts/cli/path_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::optional<std::size_t> announced = data[0] == 0 ? std::nullopt : std::optional<std::size_t>(data[0] - 1);
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    const std::size_t count = countPaths(bytes, announced, 64, 256);
    if (announced && count != *announced) __builtin_trap();
    if (count == 0 || count > 64) __builtin_trap();
    std::string joined;
    std::size_t seen = 0, names = 0;
    forEachPath(bytes, [&](std::string_view path) {
      if (path.empty() || path.find('\0') != std::string_view::npos) __builtin_trap();
      for (std::size_t from = 0; (from = path.find_first_not_of('/', from)) != std::string_view::npos;
           from = path.find('/', from))
        ++names;
      joined += path;
      joined += '\0';
      ++seen;
    });
    if (seen != count || names > 256) __builtin_trap();
    std::string expected;
    for (std::size_t at = 0; at < bytes.size(); ++at)
      if (bytes[at] != '\0' || (at > 0 && bytes[at - 1] != '\0')) expected += bytes[at];
    if (joined != expected) __builtin_trap();
  } catch (const PathListError&) {
  }
  return 0;
}
