#pragma once

#include "platform/pasteboard.h"

namespace Platform::Linux {

// The desktop clipboard: wl-copy on Wayland, else tandrel-x11-clipboard on X11, the text always
// fed on standard input. Says why when the text did not get there: no
// graphical session, no such tool, a tool that failed or did not take the text in time.
class Clipboard : public Pasteboard {
 public:
  // Nothing to do: putting a text replaces the whole clipboard.
  void clearContents() override {}
  std::optional<std::string> setString(const std::string& text) override;
};

}  // namespace Platform::Linux
