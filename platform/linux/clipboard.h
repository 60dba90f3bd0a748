#pragma once

#include "platform/pasteboard.h"

namespace Platform::Linux {

// The desktop clipboard, the text always fed on standard input: on Wayland, wl-copy where the
// compositor lets a program without a window set it, else our X11 helper through Xwayland; on
// X11 the helper. Says why when the text did not get there, in the tool's own words where it
// gave some.
class Clipboard : public Pasteboard {
 public:
  // Nothing to do: putting a text replaces the whole clipboard.
  void clearContents() override {}
  std::optional<std::string> setString(const std::string& text) override;
};

}  // namespace Platform::Linux
