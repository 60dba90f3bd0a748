/*
 * Prints clipboard text as a line and checks the stream after the flush, when buffered write
 * errors surface.
 */
#include "platform/linux/printed_clipboard.h"

#include "platform/translation.h"

namespace Platform::Linux {

std::optional<std::string> PrintedClipboard::setString(const std::string& text) {
  out_ << text << '\n';
  out_.flush();
  if (!out_) return Tr::tr("标准输出写不进去");
  return std::nullopt;
}

}  // namespace Platform::Linux
