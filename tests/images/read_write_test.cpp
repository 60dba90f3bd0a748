// Reading and writing pictures: measuring, orientation, the first image only, alpha, colour
// kinds, and files that are no pictures.
#include <gtest/gtest.h>

#include <fstream>

#include "actions/file_fixtures.h"
#include "images/codec_module.h"
#include "images/heif_encode.h"
#include "images/picture_fixtures.h"
#include "support/temp_dir.h"

using namespace PictureFixtures;
using vips::VImage;
namespace fs = std::filesystem;

namespace {

using TestSupport::failureOf;

// A JPEG stored as 40 x 30 whose EXIF orientation asks for a turn when shown.
fs::path orientedJpeg(const TestSupport::TempDir& dir, int orientation) {
  // The copy comes first because libvips images can be shared, and metadata may be set only on an
  // image of one's own. The pixels stay as 40 x 30 with red top left; only the tag asks for a
  // turn.
  VImage stored = quadrants(40, 30).copy();
  stored.set(VIPS_META_ORIENTATION, orientation);
  const fs::path path = dir / ("turned " + std::to_string(orientation) + ".jpg");
  // Quality 95 keeps compression loss small, so the quadrant colours can still be told apart after
  // a second lossy step.
  stored.jpegsave(path.c_str(), VImage::option()->set("Q", 95));
  return path;
}

TEST(ImagePixelSize, QuarterTurnsSwapTheSidesAndHalfTurnsDoNot) {
  TestSupport::TempDir dir;
  // Orientation 6 is a quarter turn, so the stored 40 x 30 is measured as it is shown, 30 x 40.
  // Orientation 3 is a half turn and keeps 40 x 30. A path with no file gives an empty result
  // instead of an exception.
  EXPECT_EQ(Images::codecModule().pixelSize(orientedJpeg(dir, 6)), (Images::PixelSize{30, 40}));
  EXPECT_EQ(Images::codecModule().pixelSize(orientedJpeg(dir, 3)), (Images::PixelSize{40, 30}));
  EXPECT_EQ(Images::codecModule().pixelSize(dir / "missing.png"), std::nullopt);
}

TEST(ImageLoad, AppliesTheOrientationSoOutputsAreUprightWithoutATag) {
  TestSupport::TempDir dir;
  // Orientation 6 turns the stored picture a quarter clockwise: its top-left quadrant shows top right.
  const VImage turned = open(Images::codecModule().convert(orientedJpeg(dir, 6), Images::Format::png));
  ASSERT_EQ(turned.width(), 30);
  ASSERT_EQ(turned.height(), 40);
  // The points sit near the middles of the quadrants of the 30 x 40 result. Turning clockwise
  // moves red from top left to top right, blue from bottom left to top left, and green from top
  // right to bottom right.
  EXPECT_TRUE(near(pixel(turned, 22, 10), red));
  EXPECT_TRUE(near(pixel(turned, 7, 10), blue));
  EXPECT_TRUE(near(pixel(turned, 22, 30), green));
  // Type 0 means the field is absent. Had the tag survived beside turned pixels, a viewer would
  // turn the picture a second time.
  EXPECT_EQ(turned.get_typeof(VIPS_META_ORIENTATION), 0u);

  const VImage halfTurn = open(Images::codecModule().convert(orientedJpeg(dir, 3), Images::Format::jpg));
  ASSERT_EQ(halfTurn.width(), 40);
  // After a half turn red lies bottom right and white top left, so these two points tell it from
  // an unturned picture, whose size is the same.
  EXPECT_TRUE(near(pixel(halfTurn, 30, 22), red));
  EXPECT_TRUE(near(pixel(halfTurn, 10, 7), white));
  // A missing tag and the value 1 both mean upright, so either is accepted in the JPEG.
  EXPECT_TRUE(halfTurn.get_typeof(VIPS_META_ORIENTATION) == 0 || halfTurn.get_int(VIPS_META_ORIENTATION) == 1);
}

TEST(ImageLoad, ShrinksThePictureAsDisplayedAndNeverEnlarges) {
  TestSupport::TempDir dir;
  VImage stored = quadrants(400, 300).copy();
  stored.set(VIPS_META_ORIENTATION, 6);
  const fs::path photo = dir / "photo.jpg";
  stored.jpegsave(photo.c_str());

  // The limit applies to the picture as shown, 300 x 400. Its longer side goes from 400 to 100, a
  // quarter, and 300 becomes 75. Red at the top right shows that the turn was applied along with
  // the shrinking.
  const VImage shrunk = open(Images::codecModule().resize(photo, Images::Resize::maxSide(100)));
  EXPECT_EQ(shrunk.width(), 75);
  EXPECT_EQ(shrunk.height(), 100);
  EXPECT_TRUE(near(pixel(shrunk, 60, 20), red));
  // The boundary case: the longer side is exactly 400, and an equal size is refused just as a
  // smaller one would be, with no copy written at the same size.
  EXPECT_EQ(failureOf([&] { Images::codecModule().resize(photo, Images::Resize::maxSide(400)); }),
            "\u201cphoto.jpg\u201d已经不大于 400，不用缩小");
}

TEST(ImageWrite, TransparencyBecomesWhiteInJpegAndStaysElsewhere) {
  TestSupport::TempDir dir;
  // Left half fully transparent black, right half opaque red.
  VImage rgb = (VImage::black(20, 10, VImage::option()->set("bands", 3)) + red).cast(VIPS_FORMAT_UCHAR);
  // One band of alpha, 0 in columns 0 to 9 and 255 in columns 10 to 19. The colour bands are red
  // across the whole width, so a writer that merely dropped the alpha would show red on the left
  // where white is expected.
  VImage alpha = VImage::black(10, 10).join(VImage::black(10, 10) + 255, VIPS_DIRECTION_HORIZONTAL).cast(VIPS_FORMAT_UCHAR);
  const fs::path logo = dir / "logo.png";
  rgb.bandjoin(alpha).copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB)).pngsave(logo.c_str());

  const VImage flat = open(Images::codecModule().convert(logo, Images::Format::jpg));
  EXPECT_EQ(flat.bands(), 3);
  // The tolerance is 8 instead of the default 40, so a greyish or tinted background would not pass
  // as white.
  EXPECT_TRUE(near(pixel(flat, 3, 5), white, 8));
  EXPECT_TRUE(near(pixel(flat, 16, 5), red));

  for (const Images::Format format : {Images::Format::png, Images::Format::heic, Images::Format::avif}) {
    SCOPED_TRACE(std::string(format.name()));
    const VImage kept = open(Images::codecModule().convert(logo, format));
    ASSERT_EQ(kept.bands(), 4);
    // Alpha is given some slack at both ends because the encoding may be lossy. The colour under
    // the transparent half is left unchecked, since it can't be seen.
    EXPECT_LT(pixel(kept, 3, 5)[3], 16);
    EXPECT_GT(pixel(kept, 16, 5)[3], 240);
    EXPECT_TRUE(near(pixel(kept, 16, 5), red));
  }
}

// libheif names its SVT-AV1 plugin with the library's version; only version 4 and later are
// worth taking over aom, and a name we cannot read leaves aom in place.
TEST(AvifEncoder, SvtIsTakenFromVersionFourOn) {
  // The version has to be read as a whole number: 12 counts as later than 4 although its first
  // digit is 1. The row of fourteen nines does not fit in 32 bits and must still count as late.
  // The AOMedia row shows that a 4 after the v is not enough without the SVT name.
  const std::pair<const char*, bool> cases[] = {
      {"SVT-AV1 encoder v2.3.0", false},  {"SVT-AV1 encoder v3.1.2", false}, {"SVT-AV1 encoder v4.2.0", true},
      {"SVT-AV1 encoder v12.0.0", true},  {"SVT-AV1 encoder v", false},      {"SVT-AV1 encoder", false},
      {"SVT-AV1 encoder v99999999999999", true}, {"AOMedia Project AV1 Encoder v4.0", false}, {"", false}};
  for (const auto& [name, taken] : cases) EXPECT_EQ(Images::Vips::svtBeatsAom(name), taken) << name;
}

TEST(ImageLoad, ReadsOnlyTheFirstFrameOfAnAnimatedGif) {
  TestSupport::TempDir dir;
  VImage first = (VImage::black(20, 10, VImage::option()->set("bands", 3)) + red).cast(VIPS_FORMAT_UCHAR);
  VImage second = (VImage::black(20, 10, VImage::option()->set("bands", 3)) + blue).cast(VIPS_FORMAT_UCHAR);
  // libvips keeps an animation as one tall strip of frames. This one is 20 x 20, and the page
  // height of 10 makes the GIF writer cut it into two frames of 20 x 10. The delay list has one
  // entry per frame.
  VImage both = first.join(second, VIPS_DIRECTION_VERTICAL).copy();
  both.set(VIPS_META_PAGE_HEIGHT, 10);
  both.set("delay", std::vector<int>{100, 100});
  const fs::path gif = dir / "moving.gif";
  both.gifsave(gif.c_str());

  // A reader that took the whole strip would report 20 x 20 here, and the converted picture would
  // be 20 high.
  EXPECT_EQ(Images::codecModule().pixelSize(gif), (Images::PixelSize{20, 10}));
  const VImage out = open(Images::codecModule().convert(gif, Images::Format::png));
  EXPECT_EQ(out.height(), 10);
  EXPECT_TRUE(near(pixel(out, 10, 8), red));
}

TEST(ImageLoad, TurnsCmykIntoRgb) {
  TestSupport::TempDir dir;
  const fs::path cmyk = dir / "print.jpg";
  quadrants(20, 20).icc_export(VImage::option()->set("output_profile", "cmyk")).jpegsave(cmyk.c_str());
  // Makes sure the source really has four ink bands; with an RGB file the checks below would pass
  // without any conversion.
  ASSERT_EQ(open(cmyk).bands(), 4);

  for (const Images::Format format : Images::Format::allCases()) {
    SCOPED_TRACE(std::string(format.name()));
    const VImage out = open(Images::codecModule().convert(cmyk, format));
    EXPECT_EQ(out.bands(), 3);
    EXPECT_EQ(out.get_typeof(VIPS_META_ICC_NAME), 0u);  // the CMYK profile no longer fits
    // Red gets the wider tolerance of 70 because a print profile can't hold pure screen red, so
    // the trip through CMYK shifts it. White survives better and keeps 40.
    EXPECT_TRUE(near(pixel(out, 5, 5), red, 70));
    EXPECT_TRUE(near(pixel(out, 15, 15), white, 40));
  }
}

TEST(ImageWrite, SixteenBitSourcesComeOutAsEightBit) {
  TestSupport::TempDir dir;
  // The 8-bit values are spread over the full 16-bit range: 255 * 257 = 65535, and 0 stays 0. The
  // arithmetic yields floating point, hence the second cast before saving.
  const fs::path deep = dir / "deep.png";
  (quadrants(20, 20).cast(VIPS_FORMAT_USHORT) * 257)
      .cast(VIPS_FORMAT_USHORT)
      .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_RGB16))
      .pngsave(deep.c_str());

  for (const Images::Format format : Images::Format::allCases()) {
    SCOPED_TRACE(std::string(format.name()));
    const VImage out = open(Images::codecModule().convert(deep, format));
    EXPECT_EQ(out.format(), VIPS_FORMAT_UCHAR);
    EXPECT_TRUE(near(pixel(out, 15, 5), green));
  }
}

TEST(ImageLoad, FilesThatAreNoGoodPicturesFailCleanly) {
  TestSupport::TempDir dir;
  TestSupport::writeFile(dir / "picture.png", "just some words\n");

  const std::string full = [&] {
    // Noise compresses badly, so pixel data makes up most of the file and a cut at two thirds
    // falls well behind the header.
    VImage::gaussnoise(128, 128).cast(VIPS_FORMAT_UCHAR).jpegsave((dir / "whole.jpg").c_str());
    return TestSupport::readFile(dir / "whole.jpg");
  }();
  fs::remove(dir / "whole.jpg");
  TestSupport::writeFile(dir / "cut.jpg", full.substr(0, full.size() * 2 / 3));

  quadrants(64, 64).heifsave((dir / "whole.heic").c_str());
  std::string heic = TestSupport::readFile(dir / "whole.heic");
  fs::remove(dir / "whole.heic");
  // The length and the first half stay as they were while the second half becomes 0xff bytes, so
  // this tests damaged content, not a short file.
  for (size_t i = heic.size() / 2; i < heic.size(); ++i) heic[i] = char(0xff);
  TestSupport::writeFile(dir / "broken.heic", heic);

  // The content decides, not the extension: text named .png has no size, and converting it says it
  // is no readable picture.
  EXPECT_EQ(Images::codecModule().pixelSize(dir / "picture.png"), std::nullopt);
  EXPECT_EQ(failureOf([&] { Images::codecModule().convert(dir / "picture.png", Images::Format::jpg); }),
            "\u201cpicture.png\u201d不是能读的图片");
  // The header of the cut file is whole, its pixels are not.
  EXPECT_EQ(Images::codecModule().pixelSize(dir / "cut.jpg"), (Images::PixelSize{128, 128}));
  EXPECT_EQ(failureOf([&] { Images::codecModule().convert(dir / "cut.jpg", Images::Format::png); }), "\u201ccut.jpg\u201d读取失败");
  const std::string broken = failureOf([&] { Images::codecModule().convert(dir / "broken.heic", Images::Format::png); });
  // Damage may show on opening or only on decoding, so either of the two messages is right.
  EXPECT_TRUE(broken == "\u201cbroken.heic\u201d读取失败" || broken == "\u201cbroken.heic\u201d不是能读的图片") << broken;

  // Nothing was written, not even a temporary.
  EXPECT_EQ(names(dir.path()), (std::vector<std::string>{"broken.heic", "cut.jpg", "picture.png"}));
}

TEST(ImageWrite, AFailedEncodeLeavesNothingBehind) {
  TestSupport::TempDir dir;
  // Wider than any HEVC encoder takes.
  (VImage::black(40000, 2, VImage::option()->set("bands", 3)))
      .cast(VIPS_FORMAT_UCHAR)
      .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
      .pngsave((dir / "strip.png").c_str());
  // The message names the output, strip.heic, because reading the source went well.
  EXPECT_EQ(failureOf([&] { Images::codecModule().convert(dir / "strip.png", Images::Format::heic); }), "\u201cstrip.heic\u201d写入失败");
  EXPECT_EQ(names(dir.path()), (std::vector<std::string>{"strip.png"}));
}

// A write that fails says why, in the system's words, as a paste does.
TEST(ImageWrite, AFailedWriteSaysWhy) {
  TestSupport::SmallFileSystem small("256k");
  if (!small.ok()) GTEST_SKIP() << "no right to mount a small file system";
  // The picture has to be saved before the filler takes the remaining space.
  save(quadrants(200, 200), small / "pic.png");
  {
    // The rest of the disk filled up.
    std::ofstream filler(small / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    // Each block is flushed so that a full disk ends the loop at once, instead of the failure
    // waiting in the stream's buffer. Leaving the scope closes the file before the conversions
    // start.
    while (filler.write(block.data(), block.size()) && filler.flush()) {
    }
  }
  // Converting PNG to PNG can't take the source's own name, so the failed output is called pic
  // 2.png.
  const std::pair<Images::Format::Case, std::string> rows[] = {
      {Images::Format::png, "pic 2.png"}, {Images::Format::jpg, "pic.jpg"}, {Images::Format::heic, "pic.heic"}};
  for (const auto& [format, name] : rows) {
    EXPECT_EQ(failureOf([&] { Images::codecModule().convert(small / "pic.png", format); }),
              "\u201c" + name + "\u201d写入失败：No space left on device");
  }
  EXPECT_EQ(names(small.path()), (std::vector<std::string>{"filler", "pic.png"}));

  TestSupport::TempDir dir;
  ActionsTest::openToOthers(dir.path());
  save(quadrants(20, 20), dir / "pic.png");
  // Mode 0555 allows listing and reading but no new names, so the source must already be there.
  // Root is not held back by mode bits, so the check needs an ordinary user.
  fs::permissions(dir.path(), fs::perms(0555));
  // Declared after `dir`, so it is destroyed first, before the folder is removed.
  ActionsTest::Unprivileged asUser;
  EXPECT_EQ(failureOf([&] { Images::codecModule().convert(dir / "pic.png", Images::Format::jpg); }),
            "\u201cpic.jpg\u201d写入失败：Permission denied");
}

// Every output format from every readable kind: right size, right colours, nothing else left behind.
TEST(ImageConvert, EveryReadableKindToEveryFormat) {
  const std::vector<std::string> kinds = {"png", "jpg", "jpeg", "heic", "heif", "webp", "tif",
                                          "tiff", "gif", "bmp", "avif", "icns", "ico", "jp2"};
  for (const std::string& kind : kinds) {
    TestSupport::TempDir dir;
    const fs::path source = dir / ("source." + kind);
    // The 32 x 32 size also suits the icns writer, which takes only squares of an icon side.
    save(quadrants(32, 32), source);
    ASSERT_EQ(Images::codecModule().pixelSize(source), (Images::PixelSize{32, 32})) << kind;
    // The outputs gather in one folder over all formats; the file count after this loop depends on
    // that.
    for (const Images::Format format : Images::Format::allCases()) {
      SCOPED_TRACE(kind + " to " + std::string(format.name()));
      const fs::path out = Images::codecModule().convert(source, format);
      EXPECT_EQ(out.parent_path(), dir.path());
      const VImage picture = open(out);
      EXPECT_EQ(picture.width(), 32);
      EXPECT_EQ(picture.height(), 32);
      // The points are the quadrant centres, 8 pixels from the nearest colour border, where lossy
      // codecs blend neighbours.
      EXPECT_TRUE(near(pixel(picture, 8, 8), red));
      EXPECT_TRUE(near(pixel(picture, 24, 8), green));
      EXPECT_TRUE(near(pixel(picture, 8, 24), blue));
      EXPECT_TRUE(near(pixel(picture, 24, 24), white));
    }
    // The source, one file per format (the source's own format under a numbered name), no temporaries.
    EXPECT_EQ(names(dir.path()).size(), 5u) << kind;
  }
}

TEST(ImageConvert, OddFileNamesGoThroughUnchanged) {
  // Each name could mean something else to a layer below: a leading dash looks like an option,
  // square brackets carry options in libvips file names, percent signs are format directives, and
  // `png:` is a format prefix to ImageMagick.
  for (const std::string base : {"-leading dash", "sp ace 'single' \"double\"", "图片 照片", "new\nline", "a[1]",
                                 "tail]", "%d%s", "png:x"}) {
    for (const std::string ext : {".png", ".bmp"}) {  // bmp goes through ImageMagick, which reads names too
      SCOPED_TRACE(base + ext);
      TestSupport::TempDir dir;
      save(quadrants(8, 8), dir / (base + ext));
      EXPECT_EQ(Images::codecModule().pixelSize(dir / (base + ext)), (Images::PixelSize{8, 8}));
      EXPECT_EQ(Images::codecModule().convert(dir / (base + ext), Images::Format::jpg), dir / (base + ".jpg"));
      // The suffix goes between stem and extension, so `a[1].bmp` gives `a[1] 50%.png`; both
      // source kinds come out as PNG.
      EXPECT_EQ(Images::codecModule().resize(dir / (base + ext), Images::Resize::percent(50)), dir / (base + " 50%.png"));
    }
  }
}

}  // namespace
