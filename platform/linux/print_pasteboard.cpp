/*
 * Prints each text to the stream as a line, flushed at once.
 */
#include "platform/linux/print_pasteboard.h"

namespace Platform::Linux {

void PrintPasteboard::setString(const std::string& text) {
  out_ << text << '\n';
  out_.flush();
}

}  // namespace Platform::Linux
