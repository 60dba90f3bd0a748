#pragma once

#include <string>

namespace Platform {

// A message as a notification or a terminal shows it: its first ten lines, each cut after 300
// characters with "…", then a line saying how many more were left out. A batch's problems are
// one line per item; thousands of them make a text no notification shows whole and a program
// argument the kernel refuses (E2BIG past 128 KiB). The log keeps the whole message.
std::string shortMessage(const std::string& message);

}  // namespace Platform
