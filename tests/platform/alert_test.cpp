#include "platform/linux/alert.h"

#include <gtest/gtest.h>

#include "platform/short_message.h"

namespace {

TEST(Alert, WritesTheTitleAndTheMessageToStandardErrorWithControlsEscaped) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  testing::internal::CaptureStderr();
  Platform::Linux::Alert().show("Tandrel", "“a\x1b[2Jb.png”无法读取：\n第二行");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Tandrel: “a\\x1b[2Jb.png”无法读取：\\n第二行\n");
}

std::string lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += (i > 1 ? "\n" : "") + std::to_string(i);
  return text;
}

TEST(Alert, ALongMessageIsShortenedToItsFirstTenLinesOf300CharactersAndACount) {
  const std::string wide(299, 'a');
  const struct {
    std::string message, shown;
  } cases[] = {
      {lines(10), lines(10)},
      {lines(11), lines(10) + "\n另有 1 条未列出"},
      {lines(3000), lines(10) + "\n另有 2990 条未列出"},
      {lines(10) + "\n", lines(10) + "\n另有 1 条未列出"},  // an empty last line counts
      {wide + "图", wide + "图"},
      {wide + "图片", wide + "图…"},  // cut between characters, never inside one
      {"“" + std::string(100000, 'x') + "”\n第二行", "“" + std::string(299, 'x') + "…\n第二行"},
  };
  for (const auto& c : cases) EXPECT_EQ(Platform::shortMessage(c.message), c.shown) << c.message.substr(0, 40);
}

}  // namespace
