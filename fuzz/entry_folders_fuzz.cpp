// Whether a desktop entry opens folders, read from arbitrary bytes: never a crash, and an entry
// that lists inode/directory among its types always does.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/linux/entry_folders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)Platform::Linux::entryOpensFolders(text);
  // The bytes as the types of an entry: a line break ends the value, so only a single line is
  // kept, and a trailing backslash would escape the separator after it.
  if (text.find_first_of("\n\r") == std::string_view::npos && (text.empty() || text.back() != '\\') &&
      !Platform::Linux::entryOpensFolders("[Desktop Entry]\nMimeType=" + std::string(text) + ";inode/directory;\n"))
    __builtin_trap();
  return 0;
}
