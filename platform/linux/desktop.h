#pragma once

#include <iostream>

#include "platform/desktop.h"
#include "platform/linux/alert.h"
#include "platform/linux/clipboard.h"
#include "platform/linux/printed_clipboard.h"
#include "platform/linux/work_queues.h"
#include "platform/linux/launcher.h"

namespace Platform::Linux {

// The whole Linux desktop for a host that runs its main queue itself (the `tandrel` command):
// after handing seam() to the extension, the host calls queues.runUntilIdle().
class Desktop {
 public:
  // With `print`, clipboard texts are written there instead of to the clipboard. Without
  // `reveals`, new items are not revealed (see revealsFrom).
  explicit Desktop(Controller& controller, std::ostream* print = nullptr, bool reveals = true)
      : controller_(controller), launcher_(queues, reveals), printer_(print ? *print : std::cout),
        print_(print != nullptr) {}

  Platform::Desktop seam() {
    Pasteboard& pasteboard = print_ ? static_cast<Pasteboard&>(printer_) : clipboard_;
    return {controller_, launcher_, pasteboard, alert_, queues, queues.background(), queues};
  }

  // Declared first so that it is destroyed last, after waiting for the threads it runs.
  WorkQueues queues;

 private:
  Controller& controller_;
  Launcher launcher_;
  Clipboard clipboard_;
  PrintedClipboard printer_;
  bool print_;
  Alert alert_;
};

}  // namespace Platform::Linux
