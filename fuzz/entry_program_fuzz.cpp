// A desktop entry's program, read from arbitrary bytes: never more than the text holds, and the
// same program read again from an entry that names only it.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/linux/entry_program.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto entry = Platform::Linux::entryProgram(text);
  if (entry.program && (entry.program->empty() || entry.program->size() > size)) __builtin_trap();
  // A program without line breaks or backslashes reads back the same from a TryExec of its own.
  if (entry.program && entry.program->find_first_of("\n\r\\") == std::string::npos &&
      entry.program->front() != ' ' && entry.program->front() != '\t' && entry.program->back() != ' ' &&
      entry.program->back() != '\t') {
    const auto again = Platform::Linux::entryProgram("[Desktop Entry]\nTryExec=" + *entry.program + "\n");
    if (again.program != entry.program) __builtin_trap();
  }
  return 0;
}
