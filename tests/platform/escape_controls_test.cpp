#include "platform/escape_controls.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

TEST(EscapeControls, ControlCharactersAndBytesThatAreNotUtf8BecomeVisible) {
  struct Case {
    std::string text, shown;
  };
  const Case cases[] = {
      {"“报告 v1”.txt ~/a\\b", "“报告 v1”.txt ~/a\\b"},  // printable text and backslashes as written
      {"a\nb\rc\td", "a\\nb\\rc\\td"},
      {"\x1b]0;title\x07\x1b[31mred", "\\x1b]0;title\\x07\\x1b[31mred"},
      {"nul\0 del\x7f"s, "nul\\x00 del\\x7f"},
      {"x\n2026-01-01T00:00:00Z fake", "x\\n2026-01-01T00:00:00Z fake"},  // no forged log line
      {"csi\xc2\x9b" "31m nbsp\xc2\xa0", "csi\\x9b31m nbsp\xc2\xa0"},        // C1 controls, not U+00A0
      {"bad\xff cut\xe4\xb8", "bad\\xff cut\\xe4\\xb8"},
      {"overlong\xc0\xaf surrogate\xed\xa0\x80", "overlong\\xc0\\xaf surrogate\\xed\\xa0\\x80"},
      {"emoji \xf0\x9f\x93\xb7", "emoji \xf0\x9f\x93\xb7"},
      // Marks that reorder or break a line: an RLO makes "photo\u202egpj.exe" look like "photoexe.jpg".
      {"photo\u202egpj.exe", "photo\\u202egpj.exe"},
      {"one\u2028two\u2029three", "one\\u2028two\\u2029three"},
      {"\u061c\u200e\u200f\u202a\u202b\u202c\u202d \u2066\u2067\u2068\u2069",
       "\\u061c\\u200e\\u200f\\u202a\\u202b\\u202c\\u202d \\u2066\\u2067\\u2068\\u2069"},
      {"joiner \u200d nbsp \u202f \u2027 \u206a", "joiner \u200d nbsp \u202f \u2027 \u206a"},  // their neighbours stay
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(Platform::escapeControls(text), shown) << shown;
}

}  // namespace
