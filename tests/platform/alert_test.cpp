#include "platform/linux/alert.h"

#include <gtest/gtest.h>

namespace {

TEST(Alert, WritesTheTitleAndTheMessageToStandardErrorWithControlsEscaped) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  testing::internal::CaptureStderr();
  Platform::Linux::Alert().show("Tandrel", "“a\x1b[2Jb.png”无法读取：\n第二行");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Tandrel: “a\\x1b[2Jb.png”无法读取：\\n第二行\n");
}

}  // namespace
