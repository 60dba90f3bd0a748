// Input meant to hurt: pictures whose header claims more pixels than any real one, cut-off
// payloads, selected items that are no files at all, files of other kinds under picture names,
// and libvips' chatter on stderr.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "images/clipboard_texts.h"
#include "images/codec_module.h"
#include "images/icns.h"
#include "images/picture_fixtures.h"
#include "support/temp_dir.h"

using namespace PictureFixtures;
using vips::VImage;
namespace fs = std::filesystem;

namespace {

using TestSupport::failureOf;

// The failure of every operation that makes files, each as the user would see it.
std::vector<std::string> failuresOfEveryOperation(const fs::path& source) {
  std::vector<std::string> seen;
  for (const Images::Format format : Images::Format::allCases())
    seen.push_back(failureOf([&] { Images::codecModule().convert(source, format); }));
  seen.push_back(failureOf([&] { Images::codecModule().resize(source, Images::Resize::percent(50)); }));
  seen.push_back(failureOf([&] { Images::codecModule().resize(source, Images::Resize::maxSide(1024)); }));
  seen.push_back(failureOf([&] { Images::codecModule().exportScales(source); }));
  seen.push_back(failureOf([&] { Images::codecModule().makeICNS(source); }));
  return seen;
}

std::string pngBytes(const VImage& picture) {
  VipsBlob* blob = picture.pngsave_buffer();
  std::string bytes(static_cast<const char*>(VIPS_AREA(blob)->data), VIPS_AREA(blob)->length);
  vips_area_unref(VIPS_AREA(blob));
  return bytes;
}

TEST(ImageLimits, APixelBombIsRefusedFromItsHeaderByEveryOperation) {
  TestSupport::TempDir dir;
  const std::string bomb = blackPng(50000, 50000);
  ASSERT_LT(bomb.size(), 4u << 20);
  TestSupport::writeFile(dir / "bomb.png", bomb);
  // An icon whose one PNG element claims 100000 x 100000: a whole header, then a few bytes of pixels.
  const std::string claim = blackPng(100000, 100000).substr(0, 64);
  TestSupport::writeFile(dir / "claim.icns", Images::Icns::write({{"ic10", claim}}));

  EXPECT_EQ(Images::codecModule().pixelSize(dir / "bomb.png"), (Images::PixelSize{50000, 50000}));  // the header alone
  for (const std::string name : {"bomb.png", "claim.icns"}) {
    SCOPED_TRACE(name);
    const std::string refused = "\u201c" + name + "\u201d读取失败：图片超过 2.68 亿像素";
    EXPECT_EQ(failuresOfEveryOperation(dir / name), std::vector<std::string>(8, refused));
  }
  // Nothing written, not even a hidden temporary.
  EXPECT_EQ(names(dir.path()), (std::vector<std::string>{"bomb.png", "claim.icns"}));
}

TEST(ImageLimits, ACutOffPngFailsAloneAndInsideAnIcon) {
  TestSupport::TempDir dir;
  const std::string whole = pngBytes(VImage::gaussnoise(128, 128).cast(VIPS_FORMAT_UCHAR));
  const std::string cut = whole.substr(0, whole.size() * 2 / 3);
  TestSupport::writeFile(dir / "cut.png", cut);
  TestSupport::writeFile(dir / "cut.icns", Images::Icns::write({{"ic07", cut}}));

  for (const std::string name : {"cut.png", "cut.icns"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Images::codecModule().pixelSize(dir / name), (Images::PixelSize{128, 128}));  // the header is whole
    EXPECT_EQ(failureOf([&] { Images::codecModule().convert(dir / name, Images::Format::jpg); }), "\u201c" + name + "\u201d读取失败");
    EXPECT_EQ(failureOf([&] { Images::codecModule().resize(dir / name, Images::Resize::percent(50)); }),
              "\u201c" + name + "\u201d读取失败");
    EXPECT_EQ(failureOf([&] { Images::codecModule().makeICNS(dir / name); }), "\u201c" + name + "\u201d读取失败");
  }
  EXPECT_EQ(names(dir.path()), (std::vector<std::string>{"cut.icns", "cut.png"}));
}

// A FIFO blocks whoever opens it until a writer comes; /dev/zero never ends. Neither may hang
// or exhaust an image tool: each is a failed read, at once. (Base64 is checked with its tests.)
TEST(ImageInput, FifosDevicesAndFoldersAreRefusedWithoutWaiting) {
  TestSupport::TempDir dir;
  ASSERT_EQ(mkfifo((dir / "pipe.png").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir / "zero.png");
  fs::create_symlink("/dev/zero", dir / "zero.icns");
  fs::create_directory(dir / "folder.jpg");

  for (const std::string name : {"pipe.png", "zero.png", "zero.icns", "folder.jpg"}) {
    SCOPED_TRACE(name);
    const fs::path item = dir / name;
    const std::string refused = "\u201c" + name + "\u201d读取失败";
    EXPECT_EQ(Images::codecModule().pixelSize(item), std::nullopt);
    EXPECT_EQ(Images::sizeText({item}), "");
    EXPECT_EQ(failuresOfEveryOperation(item), std::vector<std::string>(8, refused));
  }
  EXPECT_EQ(names(dir.path()), (std::vector<std::string>{"folder.jpg", "pipe.png", "zero.icns", "zero.png"}));
}

// A one-page PDF, its cross-reference table pointing at each object.
std::string onePagePdf() {
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 72 72] >>",
  };
  std::string pdf = "%PDF-1.4\n";
  std::string table = "xref\n0 4\n0000000000 65535 f \n";
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const std::string offset = std::to_string(pdf.size());
    table += std::string(10 - offset.size(), '0') + offset + " 00000 n \n";
    pdf += std::to_string(i + 1) + " 0 obj " + objects[i] + " endobj\n";
  }
  const std::size_t tableAt = pdf.size();
  return pdf + table + "trailer << /Size 4 /Root 1 0 R >>\nstartxref\n" + std::to_string(tableAt) + "\n%%EOF\n";
}

// An 8 x 8 FITS image: a header block of 80-column cards, then a data block.
std::string smallFits() {
  std::string header;
  for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
           {"SIMPLE", "T"}, {"BITPIX", "8"}, {"NAXIS", "2"}, {"NAXIS1", "8"}, {"NAXIS2", "8"}}) {
    char card[81];
    std::snprintf(card, sizeof card, "%-8s= %20s%50s", key.c_str(), value.c_str(), "");
    header += card;
  }
  header += "END" + std::string(77, ' ');
  header.resize(2880, ' ');
  return header + std::string(2880, '\x80');
}

// Under a picture's name, files whose content would choose a libvips loader that reads far more
// than a picture: an SVG that renders a neighbouring file into what it makes, a PDF, a FITS image,
// a vips-format file, an XPM picture that only ImageMagick reads, an icon holding an SVG. None is
// a picture to us.
TEST(ImageInput, OtherKindsUnderAPictureNameAreNoPictures) {
  TestSupport::TempDir dir;
  TestSupport::writeFile(dir / "secret.txt", "the neighbour's secret");
  TestSupport::writeFile(dir / "photo.png",
                         "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xi=\"http://www.w3.org/2001/XInclude\" "
                         "width=\"400\" height=\"40\"><text x=\"0\" y=\"20\">"
                         "<xi:include href=\"secret.txt\" parse=\"text\"/></text></svg>\n");
  TestSupport::writeFile(dir / "scan.tiff", onePagePdf());
  TestSupport::writeFile(dir / "sky.jpg", smallFits());
  quadrants(8, 8).vipssave((dir / "frame.v").c_str());  // libvips writes by the name: renamed after
  fs::rename(dir / "frame.v", dir / "frame.webp");
  TestSupport::writeFile(dir / "sprite.gif",
                         "/* XPM */\nstatic char *sprite[] = {\n\"2 2 1 1\",\n\"a c #ff0000\",\n\"aa\",\n\"aa\"\n};\n");
  // An icon whose element is an SVG rather than a PNG or JPEG 2000.
  TestSupport::writeFile(dir / "icon.icns",
                         Images::Icns::write({{"ic07", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"128\" "
                                                       "height=\"128\"><rect width=\"128\" height=\"128\"/></svg>"}}));
  const std::vector<std::string> files = {"frame.webp", "icon.icns", "photo.png", "scan.tiff",
                                          "secret.txt", "sky.jpg",   "sprite.gif"};

  for (const std::string name : {"photo.png", "scan.tiff", "sky.jpg", "frame.webp", "sprite.gif", "icon.icns"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Images::codecModule().pixelSize(dir / name), std::nullopt);
    EXPECT_EQ(Images::sizeText({dir / name}), "");
    EXPECT_EQ(failuresOfEveryOperation(dir / name),
              std::vector<std::string>(8, "\u201c" + name + "\u201d不是能读的图片"));
  }
  EXPECT_EQ(names(dir.path()), files);  // nothing made, nothing of the secret carried anywhere
}

// BMP and icons reach ImageMagick as bytes whose first ones say what they are, whatever the name.
TEST(ImageInput, BmpAndIconsAreToldByTheirContent) {
  TestSupport::TempDir dir;
  save(quadrants(16, 16), dir / "real.bmp");
  save(quadrants(16, 16), dir / "real.ico");
  fs::copy_file(dir / "real.bmp", dir / "bitmap named.ico");
  fs::copy_file(dir / "real.ico", dir / "icon named.bmp");
  for (const std::string name : {"real.bmp", "real.ico", "bitmap named.ico", "icon named.bmp"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Images::codecModule().pixelSize(dir / name), (Images::PixelSize{16, 16}));
    const VImage made = open(Images::codecModule().convert(dir / name, Images::Format::png));
    EXPECT_TRUE(near(pixel(made, 4, 4), red));
    EXPECT_TRUE(near(pixel(made, 12, 12), white));
  }
}

// What stderr receives while `action` runs.
std::string stderrDuring(const std::function<void()>& action) {
  TestSupport::TempDir dir;
  const fs::path file = dir / "stderr";
  fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  const int into = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(into, STDERR_FILENO);
  ::close(into);
  action();
  fflush(stderr);
  dup2(saved, STDERR_FILENO);
  ::close(saved);
  return TestSupport::readFile(file);
}

TEST(ImageWarnings, LibvipsWarningsReachStderrOnlyWhenAskedFor) {
  TestSupport::TempDir dir;
  // Stray bytes before the scan: libjpeg reads on, and libvips warns about it.
  const fs::path whole = dir / "whole.jpg";
  quadrants(64, 64).jpegsave(whole.c_str());
  std::string bytes = TestSupport::readFile(whole);
  bytes.insert(bytes.find("\xff\xda"), std::string(3, '\0'));
  TestSupport::writeFile(dir / "stray.jpg", bytes);

  unsetenv("TDL_DEBUG");
  const std::string quiet = stderrDuring([&] { Images::codecModule().convert(dir / "stray.jpg", Images::Format::png); });
  EXPECT_EQ(quiet, "");
  setenv("TDL_DEBUG", "1", 1);
  const std::string told = stderrDuring([&] { Images::codecModule().convert(dir / "stray.jpg", Images::Format::png); });
  unsetenv("TDL_DEBUG");
  EXPECT_NE(told.find("VIPS-WARNING"), std::string::npos) << told;
  EXPECT_TRUE(fs::exists(dir / "stray 2.png"));
}

}  // namespace
