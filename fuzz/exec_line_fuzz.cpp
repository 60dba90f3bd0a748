// A desktop entry's Exec value with its program replaced, from arbitrary bytes: the program reads
// back first, quoted as written, and a value that does not read is never rewritten.
#include <glib.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/linux/exec_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string exec(reinterpret_cast<const char*>(data), size);
  if (exec.find('\0') != std::string::npos) return 0;  // a key file value holds no NUL
  const std::string program = "/opt/My 'Apps'/100% \"ed\"\\it";
  const auto rewritten = Platform::Linux::withProgram(exec, program);
  if (!rewritten) return 0;
  char** words = nullptr;
  if (!g_shell_parse_argv(exec.c_str(), nullptr, &words, nullptr)) __builtin_trap();
  g_strfreev(words);
  int count = 0;
  if (!g_shell_parse_argv(rewritten->c_str(), &count, &words, nullptr)) __builtin_trap();
  const bool first = count > 0 && std::string_view(words[0]) == "/opt/My 'Apps'/100%% \"ed\"\\it";
  g_strfreev(words);
  if (!first) __builtin_trap();
  return 0;
}
