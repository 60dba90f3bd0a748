#include "platform/linux/desktop.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// The command host's wiring: --print sends clipboard texts to the stream, and work posted through the
// seam is run by the host's queues.
TEST(LinuxDesktop, SeamWiresThePrinterAndTheQueues) {
  Platform::FixedController controller(std::nullopt, std::filesystem::path("/tmp"));
  std::ostringstream printed;
  Platform::Linux::Desktop desktop(controller, &printed);
  Platform::Desktop seam = desktop.seam();

  bool ran = false;
  seam.background.async([&] { seam.main.async([&] { seam.pasteboard.setString("/tmp/a b"); ran = true; }); });
  desktop.queues.runUntilIdle();

  EXPECT_TRUE(ran);
  EXPECT_EQ(printed.str(), "/tmp/a b\n");
  EXPECT_EQ(seam.controller.targetedURL(), std::filesystem::path("/tmp"));
}

}  // namespace
