/*
 * Pins down how paths become text in four styles: the whole path, the home folder shortened to
 * "~", the last component alone, and a quoted shell word. A raw number selects the style, and
 * single paths and lists of paths then go through the same pathText call.
 */
#include "actions/path_text.h"

#include <gtest/gtest.h>

#include <climits>

#include "storage/paths.h"

namespace fs = std::filesystem;
using Actions::PathStyle;

TEST(PathStyle, OnlyOneToFourNameAStyle) {
  EXPECT_EQ(Actions::pathStyle(1), PathStyle::full);
  EXPECT_EQ(Actions::pathStyle(2), PathStyle::tilde);
  EXPECT_EQ(Actions::pathStyle(3), PathStyle::name);
  EXPECT_EQ(Actions::pathStyle(4), PathStyle::shell);
  // 0 and 5 are the nearest misses on either side of the range. A number outside it gives nullopt
  // and is not clamped to a neighbouring style.
  for (long raw : {0L, -1L, 5L, 3004L, LONG_MAX, LONG_MIN}) EXPECT_EQ(Actions::pathStyle(raw), std::nullopt) << raw;
}

TEST(PathText, EachStyleOnOnePath) {
  const std::string home = Paths::realHome();
  struct Case {
    std::string path;
    PathStyle style;
    std::string expected;
  };
  // In shell style a single quote closes the word, adds an escaped quote and reopens it, while
  // spaces, $, backslashes and line breaks stay literal inside the quotes.
  const std::vector<Case> cases = {
      {"/tmp/a b/c.txt", PathStyle::full, "/tmp/a b/c.txt"},
      {"/tmp/dir/", PathStyle::full, "/tmp/dir"},  // a folder URL's path has no trailing "/"
      {"/", PathStyle::full, "/"},
      {home, PathStyle::tilde, "~"},
      {home + "/", PathStyle::tilde, "~"},
      {home + "/Documents/a.txt", PathStyle::tilde, "~/Documents/a.txt"},
      {home + "a/x", PathStyle::tilde, home + "a/x"},  // the home must be followed by "/"
      {"/Volumes/Data" + home + "/x", PathStyle::tilde, "/Volumes/Data" + home + "/x"},
      {"/tmp/dir/", PathStyle::name, "dir"},
      {"/tmp/中文 名字.txt", PathStyle::name, "中文 名字.txt"},
      {"/tmp/it's", PathStyle::shell, "'/tmp/it'\\''s'"},
      {"/tmp/a b", PathStyle::shell, "'/tmp/a b'"},
      {"/tmp/-x $HOME \\ \"q\"\nnext", PathStyle::shell, "'/tmp/-x $HOME \\ \"q\"\nnext'"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Actions::pathText({c.path}, c.style), c.expected) << c.path << " style " << int(c.style);
}

TEST(PathText, JoinsPiecesWithoutAnythingAround) {
  const std::vector<fs::path> urls = {"/a/x y", "/b/z"};
  EXPECT_EQ(Actions::pathText(urls, PathStyle::full), "/a/x y\n/b/z");
  EXPECT_EQ(Actions::pathText(urls, PathStyle::name), "x y\nz");
  // Shell words are joined by a space so they stay arguments of one command; the other styles put
  // one path on each line.
  EXPECT_EQ(Actions::pathText(urls, PathStyle::shell), "'/a/x y' '/b/z'");
  EXPECT_EQ(Actions::pathText({Paths::realHome() + "/d", "/b/z"}, PathStyle::tilde), "~/d\n/b/z");
  // No paths means no text, even in shell style, where a pair of empty quotes would be an
  // argument.
  for (PathStyle style : {PathStyle::full, PathStyle::tilde, PathStyle::name, PathStyle::shell})
    EXPECT_EQ(Actions::pathText({}, style), "");
}
