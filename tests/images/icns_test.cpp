/*
 * Tests the icon container code by building files in memory, then reading them back or picking a
 * picture from them. The helpers make valid PNGs and run-packed colour planes from scratch, so the
 * expected bytes and pixels do not depend on the code under test. Reading gives the stored
 * elements or throws runtime_error, while picking an image returns nothing for the same damaged
 * container. A picked image holds either the encoded payload untouched or decoded RGBA pixels with
 * their width and height. The programs icns2png and vips serve as independent judges of written
 * files and decoded runs, so both must be installed.
 */
#include "images/icns.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/temp_dir.h"

using Images::Icns::Element;
namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

std::string bigEndian(std::uint32_t v) {
  return {char(v >> 24), char(v >> 16 & 0xFF), char(v >> 8 & 0xFF), char(v & 0xFF)};
}

// Bitwise CRC-32 as PNG chunks need it, lowest bit first, starting from all ones and inverted at
// the end. The loop takes unsigned bytes because a negative char would be sign-extended and
// disturb the upper bits.
std::uint32_t crc32(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
  }
  return ~crc;
}

// The length counts the data alone, while the checksum covers type and data. IEND, with no data,
// therefore has length 0 but still a checksum over its four letters.
std::string chunk(const std::string& type, const std::string& data) {
  return bigEndian(std::uint32_t(data.size())) + type + data + bigEndian(crc32(type + data));
}

// A real RGBA PNG of side x side pixels, deflated with stored blocks: every decoder reads it.
std::string makePNG(int side) {
  std::string raw;
  for (int y = 0; y < side; ++y) {
    raw += '\0';  // filter: none
    // Red grows with x and green with y, so the pixels differ; blue and the partly transparent
    // alpha stay constant. A row takes 1 + 4 * side bytes.
    for (int x = 0; x < side; ++x) raw += {char(x * 255 / side), char(y * 255 / side), char(0x40), char(0xC0)};
  }
  std::string zlib = "\x78\x01";
  // A stored block holds at most 65535 bytes. Side 1024 gives 1024 * 4097 = 4,195,328 raw bytes,
  // which become 65 blocks.
  for (std::size_t at = 0; at < raw.size(); at += 65535) {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    // The low bit marks the last block and the zero bits above it mean "stored". The length that
    // follows starts on a byte boundary, so a whole byte is written here.
    zlib += char(at + n == raw.size() ? 1 : 0);
    // Length, then its complement, both low byte first, unlike the other numbers in a PNG. For
    // side 2 the 18 raw bytes give 12 00 ED FF.
    zlib += {char(n & 0xFF), char(n >> 8), char(~n & 0xFF), char(~n >> 8 & 0xFF)};
    zlib += raw.substr(at, n);
  }
  // Adler-32 of the uncompressed bytes, which ends a zlib stream. The order matters: b adds the a
  // that already includes this byte. Reducing at each step keeps both sums below 65521, so they
  // fit 16 bits each.
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : raw) a = (a + c) % 65521, b = (b + a) % 65521;
  zlib += bigEndian(b << 16 | a);
  // After the two sides: 8 bits per channel, colour type 6 for RGBA, then default compression and
  // filtering and no interlacing. The s suffix keeps the zero bytes.
  const std::string ihdr = bigEndian(side) + bigEndian(side) + "\x08\x06\x00\x00\x00"s;
  return "\x89PNG\r\n\x1a\n"s + chunk("IHDR", ihdr) + chunk("IDAT", zlib) + chunk("IEND", "");
}

// Width and height from a PNG's IHDR.
std::pair<int, int> pngSize(const std::string& png) {
  // The width starts at 16, after the 8-byte signature and the chunk's length and type. The cast
  // to an unsigned byte prevents sign extension, and at() throws if the text is too short.
  auto at = [&](std::size_t i) { return int(std::uint8_t(png.at(i))); };
  return {at(16) << 24 | at(17) << 16 | at(18) << 8 | at(19), at(20) << 24 | at(21) << 16 | at(22) << 8 | at(23)};
}

struct Spawned {
  int status = -1;
  std::string out, err;
};

// Runs a program found on the PATH without a shell, so names with spaces need no quoting. It
// throws when the program cannot be run; a program that runs and fails is reported through status,
// which callers must check. The argument pointers refer to the strings in args, which outlive the
// call.
Spawned spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  Spawned run;
  gchar *out = nullptr, *err = nullptr;
  GError* error = nullptr;
  if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, &err, &run.status,
                    &error)) {
    // The message belongs to the error, so it is copied before the error is freed.
    std::string message = error->message;
    g_error_free(error);
    throw std::runtime_error(message);
  }
  run.out = out;
  run.err = err;
  g_free(out);
  g_free(err);
  return run;
}

// A plane of one value, packed as the classic kinds pack it: runs of at most 130.
std::string constantPlane(std::size_t pixels, char value) {
  std::string packed;
  // A count byte from 0x80 up repeats the next byte count - 0x80 + 3 times, so 0xFF stands for
  // 130. 256 pixels become FF for 130 and FB for the other 126. One or two left over are too few
  // for a repeat and go out as a literal, whose count byte is the length minus one.
  for (; pixels >= 130; pixels -= 130) packed += {'\xFF', value};
  if (pixels >= 3) packed += {char(0x80 + pixels - 3), value};
  else if (pixels > 0) packed += char(pixels - 1) + std::string(pixels, value);
  return packed;
}

std::array<int, 4> pixel(const Images::Icns::Image& image, int i) {
  return {image.rgba.at(i * 4), image.rgba.at(i * 4 + 1), image.rgba.at(i * 4 + 2), image.rgba.at(i * 4 + 3)};
}

}  // namespace

TEST(IcnsWrite, HeaderAndElementsAreBigEndianWithLengthsIncludingHeaders) {
  // 8 bytes of file header, 8 + 3 for the first element and 8 for the empty one make 27, or 0x1b.
  // The literal is split before "abc" because those letters would otherwise be taken as part of
  // the hex escape.
  const std::string file = Images::Icns::write({{"icp4", "abc"}, {"TOC ", ""}});
  EXPECT_EQ(file, "icns\0\0\0\x1b"s "icp4\0\0\0\x0b"s "abc" "TOC \0\0\0\x08"s);
  EXPECT_EQ(Images::Icns::write({}), "icns\0\0\0\x08"s);
  // A type must have four characters; a shorter one would shift the length field behind it.
  EXPECT_THROW(Images::Icns::write({{"ic7", "x"}}), std::invalid_argument);
}

// The written file must satisfy an independent reader. icnsutils 0.8 lists every element with
// its payload length, but knows the PNG kinds only from 256 pixels up: those it lists under their
// size and extracts as PNGs of that size.
TEST(IcnsWrite, SevenPNGSizesAreListedAndExtractedByIcns2png) {
  TestSupport::TempDir dir;
  std::vector<Element> elements;
  const std::array sides = {16, 32, 64, 128, 256, 512, 1024};
  for (int side : sides) elements.push_back({std::string(Images::Icns::pngTypeForSide(side)), makePNG(side)});
  const fs::path icns = dir / "my icon.icns";
  TestSupport::writeFile(icns, Images::Icns::write(elements));

  const Spawned list = spawn({"icns2png", "-l", icns.string()});
  ASSERT_EQ(list.status, 0) << list.err;
  for (const Element& element : elements) {
    const std::string line = "'" + element.type + "' ";
    const std::size_t at = list.out.find(line);
    ASSERT_NE(at, std::string::npos) << element.type << " in\n" << list.out;
    // Only this element's line is searched, so a byte count listed for another element cannot
    // satisfy the check.
    const std::string listed = list.out.substr(at, list.out.find('\n', at) - at);
    EXPECT_NE(listed.find("(" + std::to_string(element.data.size()) + " bytes)"), std::string::npos) << listed;
  }
  EXPECT_NE(list.out.find("7 elements total"), std::string::npos) << list.out;

  const fs::path out = dir / "out";
  fs::create_directory(out);
  const Spawned extract = spawn({"icns2png", "-x", "-o", out.string(), icns.string()});
  ASSERT_EQ(extract.status, 0) << extract.err;
  // Matches both "Error" and "error", in case the program complains and still exits with 0.
  EXPECT_EQ(extract.err.find("rror"), std::string::npos) << extract.err;
  for (int side : {256, 512, 1024}) {
    const std::string size = std::to_string(side) + "x" + std::to_string(side);
    EXPECT_NE(list.out.find("'" + std::string(Images::Icns::pngTypeForSide(side)) + "' " + size), std::string::npos);
    const fs::path png = out / ("my icon_" + size + "x32.png");
    ASSERT_TRUE(fs::exists(png)) << png << "\n" << extract.out;
    // The size is taken from the PNG itself, since the file name alone would not prove what was
    // extracted.
    EXPECT_EQ(pngSize(TestSupport::readFile(png)), std::make_pair(side, side));
  }
}

TEST(IcnsWrite, UnknownSidesHaveNoPNGType) {
  for (int side : {0, 1, 48, 100, 2048, -16}) EXPECT_EQ(Images::Icns::pngTypeForSide(side), "") << side;
}

TEST(IcnsRead, GivesTheElementsInStoredOrderAndIgnoresBytesPastTheStatedLength) {
  // Payloads must come back as stored, whatever they hold: the empty one is kept, and a 4-pixel
  // PNG under ic08 is not questioned.
  const std::vector<Element> elements = {{"TOC ", bigEndian(7)}, {"ic08", makePNG(4)}, {"icnV", ""}, {"name", "x"}};
  const std::string file = Images::Icns::write(elements);
  const auto back = Images::Icns::read(file);
  ASSERT_EQ(back.size(), elements.size());
  for (std::size_t i = 0; i < back.size(); ++i) {
    EXPECT_EQ(back[i].type, elements[i].type);
    EXPECT_EQ(back[i].data, elements[i].data);
  }
  EXPECT_EQ(Images::Icns::read(file + "trailing garbage").size(), elements.size());
}

TEST(IcnsRead, MalformedContainersAreRefused) {
  const std::string png = makePNG(2);
  const std::string good = Images::Icns::write({{"icp4", png}});
  // The two overruns differ. In the first the file has 17 bytes and the element, starting at 8
  // with length 10, would end at 18. In the second the byte is present, but the element ends at 17
  // while the container states 16. The 4 GB lengths catch sums in 32 bits: 8 + 0xFFFFFFFF would
  // wrap to 7 and look valid.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"shorter than a header", "icns\0\0\0"s},
      {"wrong magic", "icnx\0\0\0\x08"s},
      {"stated length below the header", "icns\0\0\0\x07"s},
      {"stated length zero", "icns\0\0\0\0"s},
      {"stated length past the end", "icns\0\0\0\x09"s},
      {"stated length 4 GB", "icns\xff\xff\xff\xff"s + good.substr(8)},
      {"element length zero", "icns\0\0\0\x10icp4\0\0\0\0"s},
      {"element length below its header", "icns\0\0\0\x10icp4\0\0\0\x07"s},
      {"element length 4 GB", "icns\0\0\0\x10icp4\xff\xff\xff\xff"s},
      {"element runs one byte past the file", "icns\0\0\0\x11icp4\0\0\0\x0a" "a"s},
      {"element runs past the stated length", "icns\0\0\0\x10icp4\0\0\0\x09" "a"s},
      {"partial element header", "icns\0\0\0\x0c" "icp4"s},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(Images::Icns::read(c.bytes), std::runtime_error) << c.what;
    EXPECT_FALSE(Images::Icns::firstImage(c.bytes)) << c.what;
  }
  // Every truncation of a good file.
  for (std::size_t n = 0; n < good.size(); ++n)
    EXPECT_THROW(Images::Icns::read(good.substr(0, n)), std::runtime_error) << "cut at " << n;
}

TEST(IcnsFirstImage, FirstEncodedPayloadInStoredOrderAfterSkippingOtherElements) {
  const std::string png256 = makePNG(256), png16 = makePNG(16);
  // Only the start of a JPEG 2000 file: the second box claims 20 bytes and has 12. The payload
  // must be recognised by its opening bytes, without being decoded.
  const std::string jp2Box = "\0\0\0\x0cjP  \r\n\x87\n\0\0\0\x14" "ftypjp2 "s;
  const std::string codestream = "\xff\x4f\xff\x51\0\x2f"s;
  // Stored order decides, not size or the table of contents: in the first case the table names
  // icp4, yet ic08 comes first and wins. The last case shows the payload's content counting for
  // more than its type.
  const struct {
    const char* what;
    std::vector<Element> elements;
    std::string expected;
  } cases[] = {
      {"png after table of contents, version, name and info",
       {{"TOC ", "icp4" + bigEndian(8)}, {"icnV", "\x42\xf0\0\0"s}, {"name", "icon"}, {"info", "bplist00"},
        {"ic08", png256}, {"icp4", png16}},
       png256},
      {"jpeg 2000 file", {{"ic09", jp2Box}, {"icp4", png16}}, jp2Box},
      {"jpeg 2000 codestream", {{"ic10", codestream}}, codestream},
      {"png in an ARGB kind", {{"ic04", png16}}, png16},
  };
  for (const auto& c : cases) {
    const auto image = Images::Icns::firstImage(Images::Icns::write(c.elements));
    ASSERT_TRUE(image) << c.what;
    EXPECT_EQ(image->encoded, c.expected) << c.what;
    EXPECT_TRUE(image->rgba.empty()) << c.what;
  }
}

TEST(IcnsFirstImage, NoneWhenNothingDecodes) {
  EXPECT_FALSE(Images::Icns::firstImage(Images::Icns::write({})));
  // Every element here fails in its own way: no picture kind, unknown content, the ARGB magic
  // without runs, an empty plane set, and a mask without an icon.
  EXPECT_FALSE(Images::Icns::firstImage(Images::Icns::write(
      {{"TOC ", ""}, {"icnV", "abcd"}, {"ic07", "not a picture"}, {"ic04", "ARGB"}, {"is32", ""}, {"s8mk", ""}})));
}

TEST(IcnsFirstImage, DecodesARGBRuns) {
  // 16 x 16: alpha all 0x80; red literal AA BB then 254 x 0x10; green 0x20; blue 0x30.
  const std::string data = "ARGB"s + "\xff\x80\xfb\x80"s + "\x01\xaa\xbb\xff\x10\xf9\x10"s + "\xff\x20\xfb\x20"s +
                           "\xff\x30\xfb\x30"s;
  // Each plane must unpack to 256 values. Alpha is 130 + 126; red is 2 literals (count byte 01),
  // then 130, then F9 for 0xF9 - 0x80 + 3 = 124.
  const auto image = Images::Icns::firstImage(Images::Icns::write({{"ic04", data}}));
  ASSERT_TRUE(image);
  EXPECT_TRUE(image->encoded.empty());
  EXPECT_EQ(image->width, 16);
  EXPECT_EQ(image->height, 16);
  ASSERT_EQ(image->rgba.size(), 16u * 16 * 4);
  EXPECT_EQ(pixel(*image, 0), (std::array{0xAA, 0x20, 0x30, 0x80}));
  EXPECT_EQ(pixel(*image, 1), (std::array{0xBB, 0x20, 0x30, 0x80}));
  EXPECT_EQ(pixel(*image, 255), (std::array{0x10, 0x20, 0x30, 0x80}));

  // The planes are stored alpha first but the result is RGBA, so the values 1, 2, 3, 4 must come
  // out as 2, 3, 4, 1.
  const std::string planes32 = constantPlane(1024, 1) + constantPlane(1024, 2) + constantPlane(1024, 3) +
                               constantPlane(1024, 4);
  const auto big = Images::Icns::firstImage(Images::Icns::write({{"ic05", "ARGB" + planes32}}));
  ASSERT_TRUE(big);
  EXPECT_EQ(big->width, 32);
  EXPECT_EQ(pixel(*big, 1023), (std::array{2, 3, 4, 1}));
}

TEST(IcnsFirstImage, DecodesRGBRunsWithTheirMasks) {
  const auto planes = [](int pixels) {
    return constantPlane(pixels, 0x11) + constantPlane(pixels, 0x22) + constantPlane(pixels, 0x33);
  };
  std::string mask16;
  // Each mask byte equals its index, so the alpha of pixel i must be i and a shifted mask would
  // show.
  for (int i = 0; i < 256; ++i) mask16 += char(i);

  // Mask stored before its icon, and a literal run at the start of red.
  const std::string is32 = "\x02\x01\x02\x03"s + constantPlane(253, 0x11) + constantPlane(256, 0x22) +
                           constantPlane(256, 0x33);
  // Count byte 02 gives three literals, 1, 2 and 3, and 253 repeats fill the red plane to 256.
  // Pixel 2 is thus the last literal, with alpha 2.
  auto image = Images::Icns::firstImage(Images::Icns::write({{"s8mk", mask16}, {"is32", is32}}));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 16);
  EXPECT_EQ(pixel(*image, 0), (std::array{1, 0x22, 0x33, 0}));
  EXPECT_EQ(pixel(*image, 2), (std::array{3, 0x22, 0x33, 2}));
  EXPECT_EQ(pixel(*image, 255), (std::array{0x11, 0x22, 0x33, 255}));

  // No mask: opaque.
  image = Images::Icns::firstImage(Images::Icns::write({{"il32", planes(32 * 32)}}));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 32);
  EXPECT_EQ(pixel(*image, 1023), (std::array{0x11, 0x22, 0x33, 255}));

  // it32 carries four zero bytes before its runs.
  image = Images::Icns::firstImage(
      Images::Icns::write({{"it32", "\0\0\0\0"s + planes(128 * 128)}, {"t8mk", std::string(128 * 128, '\x7f')}}));
  // Read as runs, the four leading zeros would be two literals of one pixel each and would push
  // the planes two pixels out of place.
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 128);
  EXPECT_EQ(pixel(*image, 128 * 128 - 1), (std::array{0x11, 0x22, 0x33, 0x7f}));

  // Unpacked form: one unused byte and red, green, blue per pixel.
  std::string unpacked;
  // Red repeats every 256 pixels, so pixel 257 must have red 1. The 0xEE filler must not appear in
  // the result.
  for (int i = 0; i < 48 * 48; ++i) unpacked += {char(0xEE), char(i % 256), char(0x44), char(0x55)};
  image = Images::Icns::firstImage(Images::Icns::write({{"ih32", unpacked}, {"h8mk", std::string(48 * 48, 9)}}));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 48);
  EXPECT_EQ(pixel(*image, 257), (std::array{1, 0x44, 0x55, 9}));

  // A mask too short for the picture is ignored.
  image = Images::Icns::firstImage(Images::Icns::write({{"is32", planes(256)}, {"s8mk", "short"}}));
  ASSERT_TRUE(image);
  EXPECT_EQ(pixel(*image, 0)[3], 255);
}

TEST(IcnsFirstImage, DamagedRunsAreSkippedForTheNextElement) {
  const std::string png = makePNG(16);
  // Each plane packs into two runs of two bytes, 12 bytes in all. Dropping the last two removes a
  // run of 126 pixels, which leaves blue unfinished for the cases below to complete wrongly.
  const std::string full = constantPlane(256, 1) + constantPlane(256, 2) + constantPlane(256, 3);
  const struct {
    const char* what;
    Element element;
  } cases[] = {
      {"runs end early", {"is32", full.substr(0, full.size() - 2)}},
      {"literal past the payload", {"is32", full.substr(0, full.size() - 2) + "\x05\x01"s}},
      {"repeat without its value", {"is32", full.substr(0, full.size() - 2) + "\x83"s}},
      {"repeat past the planes", {"is32", full.substr(0, full.size() - 2) + "\xff\x01"s}},
      {"literal past the planes", {"il32", constantPlane(32 * 32 * 3 - 2, 1) + "\x7f"s + std::string(128, 1)}},
      {"ARGB runs end early", {"ic05", "ARGB" + full}},
      {"ARGB without its magic", {"ic04", full + full}},
  };
  // The intact PNG stored behind the damaged element must be the answer: a half-decoded picture is
  // not returned, and the damage does not end the search.
  for (const auto& c : cases) {
    const auto image = Images::Icns::firstImage(Images::Icns::write({c.element, {"icp4", png}}));
    ASSERT_TRUE(image) << c.what;
    EXPECT_EQ(image->encoded, png) << c.what;
  }
}

// Our run decoder and icns2png's must agree pixel for pixel; vips turns its PNG into raw RGBA.
TEST(IcnsFirstImage, RGBRunsMatchIcns2png) {
  TestSupport::TempDir dir;
  std::mt19937 random(7);
  std::string red, mask;
  for (int i = 0; i < 128 * 128; i += 64) {  // literal and repeated stretches
    // Count byte 0x3F announces 64 literal bytes, so 256 such stretches fill the 16384 pixels of
    // red. Green and blue are made of repeats.
    red += '\x3f';
    for (int k = 0; k < 64; ++k) red += char(random());
  }
  for (int i = 0; i < 128 * 128; ++i) mask += char(random());
  const std::string planes = red + constantPlane(128 * 128, 0x5a) + constantPlane(128 * 128, '\xa5');
  const fs::path icns = dir / "classic.icns";
  TestSupport::writeFile(icns, Images::Icns::write({{"it32", "\0\0\0\0"s + planes}, {"t8mk", mask}}));

  const auto image = Images::Icns::firstImage(TestSupport::readFile(icns));
  ASSERT_TRUE(image);
  const Spawned extract = spawn({"icns2png", "-x", "-o", dir.path().string(), icns.string()});
  ASSERT_EQ(extract.status, 0) << extract.err;
  const fs::path raw = dir / "classic.raw";
  const Spawned convert = spawn({"vips", "rawsave", (dir / "classic_128x128x32.png").string(), raw.string()});
  ASSERT_EQ(convert.status, 0) << convert.err;
  const std::string theirs = TestSupport::readFile(raw);
  // Raw output has no header, so both sides should hold 128 * 128 * 4 = 65536 bytes. This must
  // stop the test on a mismatch, because the comparison below reads as many bytes from the second
  // range as the first one has.
  ASSERT_EQ(theirs.size(), image->rgba.size());
  EXPECT_TRUE(std::equal(theirs.begin(), theirs.end(), image->rgba.begin(),
                         [](char a, std::uint8_t b) { return std::uint8_t(a) == b; }));
}

// Random damage to files holding every kind must never read out of bounds (run under the
// address sanitizer) and must end in an image, none, or a runtime_error from read.
TEST(IcnsFirstImage, SurvivesRandomDamage) {
  const std::string file = Images::Icns::write({
      {"TOC ", "is32" + bigEndian(20)},
      {"is32", constantPlane(256, 1) + constantPlane(256, 2) + constantPlane(256, 3)},
      {"s8mk", std::string(256, 4)},
      {"ic04", "ARGB" + constantPlane(256, 1) + constantPlane(256, 2) + constantPlane(256, 3) + constantPlane(256, 4)},
      {"it32", "\0\0\0\0"s + constantPlane(3 * 128 * 128, 5)},
      {"icp4", makePNG(16)},
  });
  // The fixed seed makes a failing round repeatable.
  std::mt19937 random(12345);
  for (int round = 0; round < 20000; ++round) {
    std::string bytes = file;
    const int edits = 1 + int(random() % 8);
    for (int e = 0; e < edits; ++e) bytes[random() % bytes.size()] = char(random());
    // About one round in four is also cut, by at least one byte and possibly down to nothing.
    if (random() % 4 == 0) bytes.resize(random() % bytes.size());
    try {
      Images::Icns::read(bytes);
    } catch (const std::runtime_error&) {
    }
    // Called outside the try block on purpose: it must not throw, however damaged the bytes are.
    const auto image = Images::Icns::firstImage(bytes);
    // With no encoded payload the pixels were decoded here, and their count must match the stated
    // size, or callers would read past the end. An encoded payload may itself be damaged and is
    // not examined.
    if (image && image->encoded.empty()) {
      ASSERT_EQ(image->rgba.size(), std::size_t(image->width) * image->height * 4);
    }
  }
}
