#include "images/picture_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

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

}  // namespace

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
  else if (ext == "jp2") picture.jp2ksave(file, VImage::option()->set("lossless", true));
  else if (ext == "bmp" || ext == "ico") {
    // ImageMagick reads patterns in file names, so it only sees bytes.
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
