#include "platform/linux/terminal_progress.h"

#include <unistd.h>

#include "platform/translation.h"

namespace Platform::Linux {

TerminalProgress::TerminalProgress() : terminal_(isatty(STDERR_FILENO) == 1) {}

void TerminalProgress::draw(const std::string& line, bool last) {
  std::lock_guard lock(mutex_);
  // "\r" redraws the line, "\033[K" clears what a longer earlier line left.
  std::fprintf(stderr, "\r\033[K%s%s", line.c_str(), last ? "\n" : "");
  std::fflush(stderr);
  open_ = !last;
}

void TerminalProgress::advance(const std::string& what, size_t done, size_t total) {
  if (!terminal_ || total < 2) return;
  draw(what + " " + std::to_string(done) + "/" + std::to_string(total), done >= total);
}

void TerminalProgress::waiting(const std::string& what) {
  if (terminal_) draw(Tr::format(Tr::tr("%s：等待另一批转换完成…"), {what}), false);
}

void TerminalProgress::end() {
  std::lock_guard lock(mutex_);
  if (!open_) return;
  std::fputc('\n', stderr);  // a stopped batch leaves its last count standing
  std::fflush(stderr);
  open_ = false;
}

}  // namespace Platform::Linux
