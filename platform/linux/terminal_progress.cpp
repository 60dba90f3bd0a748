#include "platform/linux/terminal_progress.h"

#include <unistd.h>

namespace Platform::Linux {

TerminalProgress::TerminalProgress() : terminal_(isatty(STDERR_FILENO) == 1) {}

void TerminalProgress::advance(const std::string& what, size_t done, size_t total) {
  if (!terminal_ || total < 2) return;
  std::lock_guard lock(mutex_);
  // "\r" redraws the line, "\033[K" clears what a longer earlier line left.
  std::fprintf(stderr, "\r\033[K%s %zu/%zu%s", what.c_str(), done, total, done >= total ? "\n" : "");
  std::fflush(stderr);
}

}  // namespace Platform::Linux
