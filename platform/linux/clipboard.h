#pragma once

#include "platform/pasteboard.h"

namespace Platform::Linux {

// The desktop clipboard through the session's own tool: wl-copy on Wayland, else xclip or xsel
// on X11, the text always fed on standard input. When none can be reached, a short message goes
// to standard error and nothing else happens.
class Clipboard : public Pasteboard {
 public:
  // Nothing to do: putting a text replaces the whole clipboard.
  void clearContents() override {}
  void setString(const std::string& text) override;
};

}  // namespace Platform::Linux
