#pragma once

#include <ostream>

#include "platform/pasteboard.h"

namespace Platform::Linux {

// Writes each text given to the clipboard to a stream instead (the command's --print): the text
// followed by a newline.
class PrintedClipboard : public Pasteboard {
 public:
  explicit PrintedClipboard(std::ostream& out) : out_(out) {}
  void clearContents() override {}
  std::optional<std::string> setString(const std::string& text) override;

 private:
  std::ostream& out_;
};

}  // namespace Platform::Linux
