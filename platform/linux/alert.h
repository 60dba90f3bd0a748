#pragma once

#include "platform/alert.h"

namespace Platform::Linux {

// Writes "<title>: <message>" to standard error and, in a graphical session, also shows a
// desktop notification (notify-send) with the title and the message; a long message is shortened
// for both (shortMessage). Returns at once: nothing on Linux is modal here, and the notification
// is not waited for.
class Alert : public Platform::Alert {
 public:
  void show(const std::string& title, const std::string& message) override;
};

}  // namespace Platform::Linux
