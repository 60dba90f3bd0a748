/*
 * Checks the text of Ombrix::Outcome::summary() against a table of counts, with one error text set
 * throughout that must not show.
 */
#include <gtest/gtest.h>

#include "companion/ombrix.h"

namespace {

TEST(OutcomeSummary, JoinsTheNonZeroCountsWithAFullWidthComma) {
  struct Case {
    long added, duplicates, failed;
    const char* summary;
  };
  // Negative counts drop out like zeros, so {-5, -1, 0} reads as nothing to import.
  const Case cases[] = {
      {3, 0, 0, "导入 3 项"},
      {0, 2, 0, "2 项库里已有"},
      {3, 2, 1, "导入 3 项，2 项库里已有，1 项失败"},
      {0, 0, 4, "4 项失败"},
      {0, 0, 0, "没有可导入的内容"},
      {1, 0, 12, "导入 1 项，12 项失败"},
      {-5, -1, 0, "没有可导入的内容"},
  };
  for (const Case& c : cases) {
    Ombrix::Outcome outcome{c.added, c.duplicates, c.failed, {"errors are not part of it"}};
    EXPECT_EQ(outcome.summary(), c.summary) << c.added << "," << c.duplicates << "," << c.failed;
  }
}

}  // namespace
