// The operations that make files: their names, sizes, refusals, and the icon file.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "actions/failure.h"
#include "images/icns.h"
#include "images/clipboard_texts.h"
#include "images/codec_module.h"
#include "images/picture_fixtures.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

using namespace PictureFixtures;
using vips::VImage;
namespace fs = std::filesystem;

namespace {

using TestSupport::failureOf;

// Calls the codec module's convert, resize, exportScales and makeICNS directly, without the menu
// or queue, on small pictures generated in a temporary folder for each test. The operations return
// the paths they wrote, so tests check those names first and then reopen the files to check sizes
// and pixels. Refusals arrive as failures whose text failureOf captures. A rule shared by these
// operations is that an existing name is left alone and a number is added to the new one. The last
// test covers sizeText, which returns text and makes no file.
std::vector<std::string> filenames(const std::vector<fs::path>& paths) {
  std::vector<std::string> found;
  for (const auto& path : paths) found.push_back(path.filename().string());
  return found;
}

// Gives only the exit status, which is 0 when the tool succeeded.
int run(std::vector<std::string> arguments) { return TestSupport::runProgram(std::move(arguments)).status; }

TEST(ImageResize, LabelsAndNames) {
  EXPECT_EQ(Images::Resize::percent(50).label(), "50%");
  EXPECT_EQ(Images::Resize::maxSide(1024).label(), "1024");

  TestSupport::TempDir dir;
  save(quadrants(30, 40), dir / "scan.tiff");
  save(quadrants(30, 40), dir / "holiday.photo.jpeg");
  const fs::path scan = Images::codecModule().resize(dir / "scan.tiff", Images::Resize::percent(50));
  // A TIFF source comes out as PNG, while the .jpeg below stays JPEG but is written as .jpg. Only
  // the last extension is dropped, so "holiday.photo" survives whole.
  EXPECT_EQ(scan.filename(), "scan 50%.png");
  EXPECT_EQ(open(scan).width(), 15);
  EXPECT_EQ(open(scan).height(), 20);
  EXPECT_EQ(Images::codecModule().resize(dir / "holiday.photo.jpeg", Images::Resize::percent(25)).filename(), "holiday.photo 25%.jpg");
  // The same call again finds its name taken and adds " 2" after the size label.
  EXPECT_EQ(Images::codecModule().resize(dir / "holiday.photo.jpeg", Images::Resize::percent(25)).filename(), "holiday.photo 25% 2.jpg");
}

TEST(ImageResize, RefusesWhatIsAlreadySmallEnough) {
  TestSupport::TempDir dir;
  save(quadrants(80, 60), dir / "small.png");
  save(quadrants(1, 1), dir / "dot.png");
  save(quadrants(2, 1), dir / "pair.png");

  // The limit equals the longer side exactly: 80 is already small enough, so equality is refused
  // too.
  EXPECT_EQ(failureOf([&] { Images::codecModule().resize(dir / "small.png", Images::Resize::maxSide(80)); }),
            "\u201csmall.png\u201d已经不大于 80，不用缩小");
  // Half of one pixel cannot be made, so a 1 x 1 picture counts as already small enough.
  EXPECT_EQ(failureOf([&] { Images::codecModule().resize(dir / "dot.png", Images::Resize::percent(50)); }),
            "\u201cdot.png\u201d已经不大于 50%，不用缩小");
  EXPECT_EQ(failureOf([&] { Images::codecModule().resize(dir / "missing.png", Images::Resize::percent(50)); }),
            "\u201cmissing.png\u201d读取失败：No such file or directory");
  // 2 x 1 at 50%: the longer side becomes 1.
  const VImage half = open(Images::codecModule().resize(dir / "pair.png", Images::Resize::percent(50)));
  EXPECT_EQ(half.width(), 1);
  // Half of the height would be 0.5, but a side does not drop below one pixel.
  EXPECT_EQ(half.height(), 1);
  // The three refused calls left nothing behind; the only new file is the one from pair.png.
  EXPECT_EQ(names(dir.path()), (std::vector<std::string>{"dot.png", "pair 50%.png", "pair.png", "small.png"}));
}

TEST(ImageConvert, NeverOverwritesAndPicksTheNextFreeName) {
  TestSupport::TempDir dir;
  save(quadrants(16, 16), dir / "photo.heif");
  save(quadrants(16, 16), dir / "a.png");
  EXPECT_EQ(Images::codecModule().convert(dir / "photo.heif", Images::Format::jpg).filename(), "photo.jpg");
  EXPECT_EQ(Images::codecModule().convert(dir / "photo.heif", Images::Format::jpg).filename(), "photo 2.jpg");
  // Converting to the format the file already has makes a numbered copy and leaves the source
  // alone.
  EXPECT_EQ(Images::codecModule().convert(dir / "a.png", Images::Format::png).filename(), "a 2.png");
}

// A name that looks free may be taken by the time the picture is placed: by a dangling
// symlink, or by another run making the same picture at the same moment. Every writer then
// takes the next free name instead of failing.
TEST(ImageOutputs, ANameTakenMeanwhileGoesToTheNextFreeName) {
  TestSupport::TempDir dir;
  save(quadrants(40, 30), dir / "pic.jpg");
  // An existence check that follows links reports a dangling symlink as missing, yet its name is
  // occupied in the folder. One link is laid for each output name the four operations below would
  // choose first.
  for (const std::string name : {"pic.png", "pic 50%.jpg", "pic@1x.jpg", "pic@2x.jpg", "pic@3x.jpg", "pic.icns"})
    fs::create_symlink("nowhere", dir / name);
  Images::Codec& codec = Images::codecModule();
  EXPECT_EQ(codec.convert(dir / "pic.jpg", Images::Format::png).filename(), "pic 2.png");
  EXPECT_EQ(codec.resize(dir / "pic.jpg", Images::Resize::percent(50)).filename(), "pic 50% 2.jpg");
  // The number goes after the scale suffix, and each of the three files finds its own free name.
  EXPECT_EQ(filenames(codec.exportScales(dir / "pic.jpg")),
            (std::vector<std::string>{"pic@1x 2.jpg", "pic@2x 2.jpg", "pic@3x 2.jpg"}));
  EXPECT_EQ(codec.makeICNS(dir / "pic.jpg").filename(), "pic 2.icns");

  // Several conversions of one picture at once all succeed, each under a name of its own.
  std::vector<std::thread> runs;
  // Each thread writes only to its own slot in these vectors, so no lock is needed; they are read
  // after the joins.
  std::vector<std::string> made(6), failed(6);
  for (size_t i = 0; i < made.size(); ++i)
    runs.emplace_back([&, i] {
      // An exception leaving a thread function would end the whole program, so the failure text is
      // stored and compared on the main thread.
      try {
        made[i] = codec.convert(dir / "pic.jpg", Images::Format::png).filename().string();
      } catch (const Actions::Failure& failure) {
        failed[i] = failure.description;
      }
    });
  for (std::thread& run : runs) run.join();
  EXPECT_EQ(failed, std::vector<std::string>(6));
  // pic.png is still the dangling link and pic 2.png was made above, so six runs get the numbers 3
  // to 8. Which thread gets which number is open, hence the sets; two runs sharing a name would
  // leave fewer than six entries.
  EXPECT_EQ(std::set<std::string>(made.begin(), made.end()),
            (std::set<std::string>{"pic 3.png", "pic 4.png", "pic 5.png", "pic 6.png", "pic 7.png", "pic 8.png"}));
}

TEST(ImageExportScales, ThirdsOfTheSourceUnderScaleNames) {
  TestSupport::TempDir dir;
  save(quadrants(1000, 600), dir / "icon.png");
  const std::vector<fs::path> written = Images::codecModule().exportScales(dir / "icon.png");
  EXPECT_EQ(filenames(written), (std::vector<std::string>{"icon@1x.png", "icon@2x.png", "icon@3x.png"}));
  // The source counts as the @3x size: 1000 / 3 = 333.3 rounds to 333, 2000 / 3 = 666.7 rounds to
  // 667, and the third file keeps the full width.
  const std::vector<int> widths = {333, 667, 1000};
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(open(written[i]).width(), widths[i]) << written[i];
}

TEST(ImageExportScales, TheSourceKeepsItsNameAndJpegStaysJpeg) {
  TestSupport::TempDir dir;
  save(quadrants(30, 30), dir / "icon@2x.png");
  save(quadrants(30, 30), dir / "shot@3x.png");
  save(quadrants(30, 30), dir / "photo.jpeg");
  save(quadrants(30, 30), dir / "photo.heic");
  save(quadrants(30, 30), dir / "icon@2X.png");
  // An @2x ending is removed before the new suffixes are added, so the results are not called
  // icon@2x@1x. The new @2x file then meets the source's own name and becomes "icon@2x 2.png".
  EXPECT_EQ(filenames(Images::codecModule().exportScales(dir / "icon@2x.png")),
            (std::vector<std::string>{"icon@1x.png", "icon@2x 2.png", "icon@3x.png"}));
  EXPECT_EQ(filenames(Images::codecModule().exportScales(dir / "shot@3x.png")),
            (std::vector<std::string>{"shot@1x.png", "shot@2x.png", "shot@3x 2.png"}));
  EXPECT_EQ(filenames(Images::codecModule().exportScales(dir / "photo.jpeg")),
            (std::vector<std::string>{"photo@1x.jpg", "photo@2x.jpg", "photo@3x.jpg"}));
  // HEIC sources are exported as PNG; only JPEG sources stay JPEG.
  EXPECT_EQ(filenames(Images::codecModule().exportScales(dir / "photo.heic")),
            (std::vector<std::string>{"photo@1x.png", "photo@2x.png", "photo@3x.png"}));
  // The suffix is matched by case: "@2X" is an ordinary part of the name and stays.
  EXPECT_EQ(filenames(Images::codecModule().exportScales(dir / "icon@2X.png")),
            (std::vector<std::string>{"icon@2X@1x.png", "icon@2X@2x.png", "icon@2X@3x.png"}));
}

TEST(ImageExportScales, TinySourcesStillGiveThreeFiles) {
  TestSupport::TempDir dir;
  save(quadrants(2, 1), dir / "pair.png");
  std::vector<int> widths;
  for (const fs::path& path : Images::codecModule().exportScales(dir / "pair.png")) widths.push_back(open(path).width());
  // For a width of 2, one third is 0.67 and rounds up to 1, two thirds is 1.33 and rounds down to
  // 1. Equal sizes still give separate files.
  EXPECT_EQ(widths, (std::vector<int>{1, 1, 2}));
  EXPECT_EQ(failureOf([&] { Images::codecModule().exportScales(dir / "none.png"); }), "\u201cnone.png\u201d读取失败：No such file or directory");
}

TEST(ImageMakeICNS, SevenCentredSquaresThatIconToolsAndOurReaderAccept) {
  TestSupport::TempDir dir;
  // An opaque red banner three times as wide as high.
  (VImage::black(300, 100, VImage::option()->set("bands", 3)) + red)
      .cast(VIPS_FORMAT_UCHAR)
      .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
      .pngsave((dir / "banner.png").c_str());

  const fs::path icon = Images::codecModule().makeICNS(dir / "banner.png");
  EXPECT_EQ(icon, dir / "banner.icns");

  const std::vector<Images::Icns::Element> elements = Images::Icns::read(TestSupport::readFile(icon));
  ASSERT_EQ(elements.size(), 7u);
  // Elements are expected in ascending order with the side doubling each time: 16, 32, 64, 128,
  // 256, 512, 1024, which makes the seven.
  int side = 16;
  for (const auto& element : elements) {
    SCOPED_TRACE(side);
    EXPECT_EQ(element.type, Images::Icns::pngTypeForSide(side));
    const VImage square = VImage::new_from_buffer(element.data, "").copy_memory();
    EXPECT_EQ(square.width(), side);
    EXPECT_EQ(square.height(), side);
    // The source has three bands; the fourth is the alpha needed for the transparent areas around
    // the banner.
    ASSERT_EQ(square.bands(), 4);
    // The banner fills the width but only a third of the height, about 5 of 16 rows in the
    // smallest square, so the first and last rows are transparent at every size.
    EXPECT_EQ(pixel(square, side / 2, 0)[3], 0);             // band above
    EXPECT_EQ(pixel(square, side / 2, side - 1)[3], 0);      // band below
    EXPECT_GT(pixel(square, side / 2, side / 2)[3], 250);    // the banner
    EXPECT_TRUE(near(pixel(square, side / 2, side / 2), red));
    side *= 2;
  }
  // The 1024 rendering: the banner enlarged to 1024 x 341.33, placed on whole pixels.
  const VImage largest = VImage::new_from_buffer(elements.back().data, "").copy_memory();
  // The bands above and below are (1024 - 341.33) / 2 = 341.33 rows each, so the banner spans
  // roughly rows 341 to 682. The checks stay just off these edges, where rounding decides.
  EXPECT_EQ(pixel(largest, 512, 340)[3], 0);
  EXPECT_GT(pixel(largest, 512, 342)[3], 250);
  EXPECT_GT(pixel(largest, 512, 681)[3], 250);
  EXPECT_EQ(pixel(largest, 512, 684)[3], 0);

  EXPECT_TRUE(Images::Icns::firstImage(TestSupport::readFile(icon)).has_value());
  // The size reported for an icon file is that of its first element, not of the largest one.
  EXPECT_EQ(Images::codecModule().pixelSize(icon), (Images::PixelSize{16, 16}));

  // icns2png lists it and extracts what it knows: the PNG types for 16 and 32 pixels (icp4,
  // icp5) it lists but skips; Debian 12's libicns skips those for 64 and 128 (icp6, ic07) too.
  EXPECT_EQ(run({"icns2png", "-l", icon.string()}), 0);
  TestSupport::TempDir extracted;
  EXPECT_EQ(run({"icns2png", "-x", "-o", extracted.path().string(), icon.string()}), 0);
  std::vector<std::string> expected{"banner_1024x1024x32.png", "banner_256x256x32.png", "banner_512x512x32.png"};
  // Whether the 64-pixel file was extracted tells which set of types the installed libicns knows.
  // The lists are in text order, so 1024 comes before 128 and 64 comes last.
  if (fs::exists(extracted / "banner_64x64x32.png")) {
    expected = {"banner_1024x1024x32.png", "banner_128x128x32.png", "banner_256x256x32.png",
                "banner_512x512x32.png", "banner_64x64x32.png"};
  }
  EXPECT_EQ(names(extracted.path()), expected);
  for (const std::string& name : names(extracted.path())) EXPECT_EQ(open(extracted / name).bands(), 4);
}

TEST(ImageMakeICNS, TakesTheNextFreeNameAndEnlargesTinyPictures) {
  TestSupport::TempDir dir;
  save(quadrants(1, 1), dir / "app.png");
  // Occupies the first-choice name with a file that is no icon; it must survive unchanged, and it
  // serves as the unreadable source at the end.
  TestSupport::writeFile(dir / "app.icns", "taken");
  const fs::path icon = Images::codecModule().makeICNS(dir / "app.png");
  EXPECT_EQ(icon.filename(), "app 2.icns");
  EXPECT_EQ(TestSupport::readFile(dir / "app.icns"), "taken");
  const auto elements = Images::Icns::read(TestSupport::readFile(icon));
  ASSERT_EQ(elements.size(), 7u);
  const VImage largest = VImage::new_from_buffer(elements.back().data, "").copy_memory();
  EXPECT_GT(pixel(largest, 0, 0)[3], 250);  // a 1 x 1 picture fills the whole square
  EXPECT_EQ(failureOf([&] { Images::codecModule().makeICNS(dir / "app.icns"); }), "\u201capp.icns\u201d不是能读的图片");
}

TEST(ImageSizeText, OneSizeAloneOrOneNamedLinePerReadablePicture) {
  TestSupport::TempDir dir;
  save(quadrants(80, 60), dir / "a.png");
  save(quadrants(64, 48), dir / "b.jpg");
  TestSupport::writeFile(dir / "c.png", "not a picture");

  EXPECT_EQ(Images::sizeText({dir / "a.png"}), "80\u00d760");
  EXPECT_EQ(Images::sizeText({dir / "a.png", dir / "b.jpg"}), "a.png 80\u00d760\nb.jpg 64\u00d748");
  // Names appear because two pictures were asked for, even though only one could be read. The
  // unreadable one is skipped without a failure.
  EXPECT_EQ(Images::sizeText({dir / "c.png", dir / "b.jpg"}), "b.jpg 64\u00d748");
  EXPECT_EQ(Images::sizeText({dir / "c.png"}), "");
  EXPECT_EQ(Images::sizeText({}), "");
}

}  // namespace
