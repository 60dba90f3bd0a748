#pragma once

#include <cstdio>
#include <mutex>

#include "platform/progress.h"

namespace Platform::Linux {

// Progress of long work on one line of standard error, redrawn in place, when standard error
// is a terminal; nothing otherwise. Work of a single step shows nothing.
class TerminalProgress : public Progress {
 public:
  TerminalProgress();
  void advance(const std::string& what, size_t done, size_t total) override;
  void waiting(const std::string& what) override;
  void end() override;

 private:
  void draw(const std::string& line, bool last);

  bool terminal_;
  std::mutex mutex_;
  bool open_ = false;  // a line is drawn and not yet ended
};

}  // namespace Platform::Linux
