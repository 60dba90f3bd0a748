/*
 * Checks Base64 encoding at two levels: the bare encoder against known vectors and GLib, and the
 * file function that adds a size limit, a MIME type and read failures. File cases write a small or
 * sparse file into a temporary directory, then compare the returned text, or the description of
 * the thrown failure, with an exact string. One case points GLib at its own MIME table through the
 * environment, which has to happen before its first lookup.
 */
#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>

#include "actions/failure.h"
#include "images/base64.h"
#include "images/clipboard_texts.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

constexpr std::size_t limit = 10'000'000;
const std::string tooLarge = "超过 10 MB，转成 Base64 太长了";

// Returns the description carried by Actions::Failure. A call that succeeds gives a text that
// equals no expected message, so the comparison fails; other exceptions pass through and fail the
// test.
std::string failureOf(const fs::path& url, bool dataURI = false) {
  try {
    Images::base64(url, dataURI);
  } catch (const Actions::Failure& failure) {
    return failure.description;
  }
  return "(no failure)";
}

// A file of `size` bytes that takes no disk space.
void makeSparse(const fs::path& path, std::uintmax_t size) {
  // resize_file needs an existing file. The bytes it adds read as zeros, which the limit test
  // relies on when it expects a text of A's.
  TestSupport::writeFile(path, "");
  fs::resize_file(path, size);
}

}  // namespace

TEST(Base64Encode, MatchesTheStandardVectorsAndGLib) {
  // The last input needs the s suffix to keep its NUL: four bytes make one full group and a single
  // byte over, hence two padding signs.
  const std::pair<std::string, std::string> vectors[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe\xfd\x00"s, "//79AA=="},
  };
  for (const auto& [in, out] : vectors) EXPECT_EQ(Images::encodeBase64(in), out) << in;

  std::mt19937 random(1);
  std::string bytes;
  // Each length from 0 to 599 is compared before the next byte is added, so all three remainders
  // modulo 3 occur; the fixed seed gives the same bytes on every run.
  for (int n = 0; n < 600; ++n) {
    gchar* theirs = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    ASSERT_EQ(Images::encodeBase64(bytes), theirs) << "length " << n;
    g_free(theirs);
    bytes += char(random());
  }
}

TEST(Base64, EncodesTheFileBytesAsStored) {
  TestSupport::TempDir dir;
  // 8 signature bytes and 6 letters make 14: four groups of three and two bytes over, so 20
  // characters ending in one padding sign.
  TestSupport::writeFile(dir / "a.png", "\x89PNG\r\n\x1a\nfoobar"s);
  EXPECT_EQ(Images::base64(dir / "a.png", false), "iVBORw0KGgpmb29iYXI=");
  EXPECT_EQ(Images::base64(dir / "a.png", true), "data:image/png;base64,iVBORw0KGgpmb29iYXI=");
  TestSupport::writeFile(dir / "empty.gif", "");
  EXPECT_EQ(Images::base64(dir / "empty.gif", false), "");
  EXPECT_EQ(Images::base64(dir / "empty.gif", true), "data:image/gif;base64,");
}

// The MIME type follows the extension alone (contents are never sniffed), as Debian 12's
// shared-mime-info names it.
TEST(Base64, DataURITypeComesFromTheExtension) {
  TestSupport::TempDir dir;
  const std::pair<std::string, std::string> cases[] = {
      {"a.png", "image/png"},
      {"a.jpg", "image/jpeg"},
      {"a.jpeg", "image/jpeg"},
      {"a.heic", "image/heif"},
      {"a.heif", "image/heif"},
      {"a.webp", "image/webp"},
      {"a.tif", "image/tiff"},
      {"a.tiff", "image/tiff"},
      {"a.gif", "image/gif"},
      {"a.bmp", "image/bmp"},
      {"a.avif", "image/avif"},
      {"a.icns", "image/x-icns"},
      {"a.ico", "image/vnd.microsoft.icon"},
      {"a.jp2", "image/jp2"},
      {"PHOTO.JPG", "image/jpeg"},
      {"holiday.photo.webp", "image/webp"},
      {"png-bytes.gif", "image/gif"},
      {"a.unknownext", "application/octet-stream"},
      {"README", "application/octet-stream"},
      {"trailing-dot.", "application/octet-stream"},
  };
  for (const auto& [name, mime] : cases) {
    // The same eight bytes go under each name, so the payload stays fixed and only the MIME type
    // can differ.
    TestSupport::writeFile(dir / name, "\x89PNG\r\n\x1a\n"s);
    EXPECT_EQ(Images::base64(dir / name, true), "data:" + mime + ";base64,iVBORw0KGgo=") << name;
  }
}

// Newer shared-mime-info gives *.png to image/apng as well: GLib then answers image/png but
// calls its answer uncertain, which is no reason to fall back to application/octet-stream.
TEST(Base64, DataURITypeOfAnExtensionTwoTypesClaim) {
  TestSupport::TempDir dir;
  TestSupport::writeFile(dir / "mime" / "globs2", "50:image/png:*.png\n50:image/apng:*.png\n");
  setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
  setenv("XDG_DATA_DIRS", (dir / "none").c_str(), 1);
  TestSupport::writeFile(dir / "a.png", "\x89PNG\r\n\x1a\n"s);
  const std::string uri = Images::base64(dir / "a.png", true);
  // Both types have weight 50, so either may win; what matters is that the tie does not end in
  // application/octet-stream.
  EXPECT_TRUE(uri.starts_with("data:image/png;base64,") || uri.starts_with("data:image/apng;base64,")) << uri;
  TestSupport::writeFile(dir / "a.unknownext", "");
  EXPECT_EQ(Images::base64(dir / "a.unknownext", true), "data:application/octet-stream;base64,");
}

TEST(Base64, TenMillionBytesAreEncodedOneMoreIsRefused) {
  TestSupport::TempDir dir;
  makeSparse(dir / "exact.png", limit);
  const std::string text = Images::base64(dir / "exact.png", false);
  // Rounded up to whole groups: 10,000,002 / 3 = 3,333,334, times 4 is 13,333,336 characters.
  EXPECT_EQ(text.size(), (limit + 2) / 3 * 4);
  EXPECT_EQ(text.substr(0, 8), "AAAAAAAA");
  EXPECT_EQ(text.substr(text.size() - 4), "AA==");  // 10,000,000 = 3 * 3,333,333 + 1

  makeSparse(dir / "over.png", limit + 1);
  EXPECT_EQ(failureOf(dir / "over.png"), "“over.png”" + tooLarge);
  EXPECT_EQ(failureOf(dir / "over.png", true), "“over.png”" + tooLarge);
}

TEST(Base64, UnreadableFilesFail) {
  TestSupport::TempDir dir;
  fs::create_directory(dir / "folder.png");
  fs::create_symlink(dir / "gone.png", dir / "dangling.png");
  // A FIFO would block the read until a writer came, and /dev/zero would never end.
  ASSERT_EQ(mkfifo((dir / "pipe.png").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir / "zero.png");
  for (const char* name : {"folder.png", "pipe.png", "zero.png"})
    EXPECT_EQ(failureOf(dir / name, true), "“"s + name + "”读取失败") << name;
  // A file that is not there says so.
  for (const char* name : {"missing.png", "dangling.png"})
    EXPECT_EQ(failureOf(dir / name, true), "“"s + name + "”读取失败：No such file or directory") << name;

  if (geteuid() != 0) {  // root reads regardless of permissions
    TestSupport::writeFile(dir / "locked.png", "x");
    fs::permissions(dir / "locked.png", fs::perms::none);
    EXPECT_EQ(failureOf(dir / "locked.png"), "“locked.png”读取失败：Permission denied");
  }
}

TEST(Base64, FailuresNameOddFileNamesBetweenTypographicQuotes) {
  TestSupport::TempDir dir;
  for (const std::string name : {"my photo.png", "照片 2024.jpg", "say \"hi\" it's.png", "-rf.png", "new\nline.png"}) {
    // Each name is tried with both failures, a file one byte too large and a file that is not
    // there. Dashes, quotes and line breaks must come through unchanged.
    makeSparse(dir / name, limit + 1);
    EXPECT_EQ(failureOf(dir / name), "“" + name + "”" + tooLarge) << name;
    EXPECT_EQ(failureOf(dir / ("missing " + name)), "“missing " + name + "”读取失败：No such file or directory")
        << name;
  }
}
