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

TEST(Alert, ALongMessageIsShortenedToTenLinesOf300CharactersTheLastACount) {
  const std::string wide(299, 'a');
  const struct {
    std::string message, shown;
  } cases[] = {
      {lines(10), lines(10)},
      {lines(11), lines(9) + "\n另有 2 条未列出"},
      {lines(3000), lines(9) + "\n另有 2991 条未列出"},
      {lines(10) + "\n", lines(9) + "\n另有 2 条未列出"},  // an empty last line counts
      {lines(9) + "\n另有 2991 条未列出", lines(9) + "\n另有 2991 条未列出"},  // shortened again
      {wide + "图", wide + "图"},
      {wide + "图片", wide + "图…"},  // cut between characters, never inside one
      {"“" + std::string(100000, 'x') + "”\n第二行", "“" + std::string(299, 'x') + "…\n第二行"},
  };
  for (const auto& c : cases) EXPECT_EQ(Platform::shortMessage(c.message), c.shown) << c.message.substr(0, 40);

  // Given a line at a time, some holding line breaks, the lines are told as the whole text would be.
  Platform::ShortLines parts;
  std::string whole;
  for (int i = 0; i < 3000; ++i) {
    const std::string part = "“" + std::to_string(i) + (i % 2 ? "\n" : "") + std::string(400, 'x') + "”";
    parts.add(part);
    whole += (i ? "\n" : "") + part;
  }
  EXPECT_EQ(parts.count(), 4500u);
  EXPECT_EQ(parts.text(), Platform::shortMessage(whole));
  EXPECT_TRUE(parts.text().ends_with("\n另有 4491 条未列出")) << parts.text();
}

}  // namespace
