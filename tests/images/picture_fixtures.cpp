#include "images/picture_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <zlib.h>

#include "images/icns.h"
#include "support/temp_dir.h"

using vips::VImage;

namespace PictureFixtures {
namespace {

void start() {
  static const bool started = VIPS_INIT("tandrel-tests") == 0;
  if (!started) throw std::runtime_error("libvips does not start");
}

std::string extensionOf(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext.empty() ? ext : ext.substr(1);
}

void putBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char((value >> shift) & 0xFF));
}

void putChunk(std::string& png, std::string_view type, const std::string& data) {
  putBigEndian(png, std::uint32_t(data.size()));
  const std::string body = std::string(type) + data;
  png += body;
  putBigEndian(png, std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

// Raw deflate of `length` zero bytes, ending on a byte boundary with no final block, from a
// fresh stream: such pieces may be strung together into one stream.
std::string deflatedZeros(std::size_t length) {
  z_stream stream{};
  if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("zlib");
  std::string zeros(length, '\0'), out(deflateBound(&stream, uLong(length)) + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(zeros.data());
  stream.avail_in = uInt(length);
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = uInt(out.size());
  const int result = deflate(&stream, Z_FULL_FLUSH);
  out.resize(out.size() - stream.avail_out);
  deflateEnd(&stream);
  if (result != Z_OK || stream.avail_in != 0) throw std::runtime_error("zlib");
  return out;
}

}  // namespace

std::string blackPng(unsigned width, unsigned height) {
  const std::size_t rowBytes = 1 + (std::size_t(width) + 7) / 8;  // filter byte, then 8 pixels a byte
  constexpr unsigned rowsPerPiece = 100;
  // Every row is zeros, so one piece of compressed rows serves again and again.
  const std::string piece = deflatedZeros(rowBytes * rowsPerPiece);
  std::string idat = "\x78\x01";
  for (unsigned row = 0; row + rowsPerPiece <= height; row += rowsPerPiece) idat += piece;
  if (height % rowsPerPiece != 0) idat += deflatedZeros(rowBytes * (height % rowsPerPiece));
  idat += std::string("\x01\x00\x00\xff\xff", 5);  // the final, empty block
  // Adler-32 of n zero bytes: the low sum stays 1, the high sum is n.
  putBigEndian(idat, std::uint32_t((rowBytes * height % 65521) << 16 | 1));

  std::string header;
  putBigEndian(header, width);
  putBigEndian(header, height);
  header += std::string("\x01\x00\x00\x00\x00", 5);  // 1-bit grey, deflate, no interlace
  std::string png = "\x89PNG\r\n\x1a\n";
  putChunk(png, "IHDR", header);
  putChunk(png, "IDAT", idat);
  putChunk(png, "IEND", "");
  return png;
}

VImage quadrants(int width, int height) {
  start();
  const int w2 = std::max(1, width / 2), h2 = std::max(1, height / 2);
  auto block = [](int w, int h, const std::vector<double>& colour) {
    return (VImage::black(std::max(w, 1), std::max(h, 1), VImage::option()->set("bands", 3)) + colour)
        .cast(VIPS_FORMAT_UCHAR);
  };
  VImage top = block(w2, h2, red).join(block(width - w2, h2, green), VIPS_DIRECTION_HORIZONTAL);
  VImage bottom = block(w2, height - h2, blue).join(block(width - w2, height - h2, white), VIPS_DIRECTION_HORIZONTAL);
  VImage all = height > 1 ? top.join(bottom, VIPS_DIRECTION_VERTICAL) : top;
  return all.crop(0, 0, width, height).copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

void save(const VImage& picture, const std::filesystem::path& path) {
  start();
  const std::string ext = extensionOf(path);
  const char* file = path.c_str();
  if (ext == "png") picture.pngsave(file);
  else if (ext == "jpg" || ext == "jpeg") picture.jpegsave(file);
  else if (ext == "tif" || ext == "tiff") picture.tiffsave(file);
  else if (ext == "webp") picture.webpsave(file, VImage::option()->set("lossless", true));
  else if (ext == "gif") picture.gifsave(file);
  else if (ext == "heic" || ext == "heif") picture.heifsave(file, VImage::option()->set("compression", VIPS_FOREIGN_HEIF_COMPRESSION_HEVC));
  else if (ext == "avif") picture.heifsave(file, VImage::option()->set("compression", VIPS_FOREIGN_HEIF_COMPRESSION_AV1)->set("effort", 9));
  else if (ext == "jp2") {
    // libvips 8.18 counts its JPEG 2000 writer as untrusted, which the codec module blocks in
    // this process; the tests' own writer is ours.
    vips_operation_block_set("VipsForeignSaveJp2k", FALSE);
    picture.jp2ksave(file, VImage::option()->set("lossless", true));
  }
  else if (ext == "bmp" || ext == "ico") {
    // ImageMagick reads patterns in file names, so it only sees bytes. The codec module blocks
    // ImageMagick's writer in this process once it has started; the tests' own writer is ours.
    vips_operation_block_set("VipsForeignSaveMagick", FALSE);
    VipsBlob* blob = picture.magicksave_buffer(VImage::option()->set("format", ext.c_str()));
    TestSupport::writeFile(path, std::string(static_cast<const char*>(VIPS_AREA(blob)->data), VIPS_AREA(blob)->length));
    vips_area_unref(VIPS_AREA(blob));
  }
  else if (ext == "icns") {
    VipsBlob* blob = picture.pngsave_buffer();
    const std::string png(static_cast<const char*>(VIPS_AREA(blob)->data), VIPS_AREA(blob)->length);
    vips_area_unref(VIPS_AREA(blob));
    const std::string_view type = Images::Icns::pngTypeForSide(std::max(picture.width(), picture.height()));
    if (type.empty()) throw std::invalid_argument("icns fixtures are squares of an icon side");
    TestSupport::writeFile(path, Images::Icns::write({{std::string(type), png}}));
  } else {
    throw std::invalid_argument("no fixture writer for " + path.string());
  }
}

VImage open(const std::filesystem::path& path) {
  start();
  return VImage::new_from_file(path.c_str()).copy_memory();
}

std::vector<double> pixel(const VImage& picture, int x, int y) { return picture.getpoint(x, y); }

bool near(const std::vector<double>& bands, const std::vector<double>& colour, double tolerance) {
  if (bands.size() < colour.size()) {
    // Grey pictures: compare the one band with each colour band.
    return std::all_of(colour.begin(), colour.end(), [&](double c) { return std::abs(bands[0] - c) <= tolerance; });
  }
  for (size_t i = 0; i < colour.size(); ++i)
    if (std::abs(bands[i] - colour[i]) > tolerance) return false;
  return true;
}

std::vector<std::string> names(const std::filesystem::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) found.push_back(entry.path().filename().string());
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace PictureFixtures
