#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <vips/vips8>

#include "images/codec.h"
#include "images/named_failure.h"

// Reading inside the codec module: measuring from the header alone, and decoding upright at a
// reduced size straight from the file.
namespace Images::Vips {

// Starts libvips once per process; false when it cannot start. Only the loaders of the picture
// kinds we read (images/picture_kind.h) may run in this process from then on. libvips' own
// warnings stay off stderr unless TDL_DEBUG is set.
bool startVips();

// No picture above this many pixels is decoded or encoded (16383 x 16383, about 268
// megapixels: more than any camera or scan gives). The check is made on the header, before a
// decoder spends any memory, so a small file claiming huge sides costs nothing.
inline constexpr long long maxPixels = 16383LL * 16383LL;

// True when a picture of these sides may be decoded or encoded.
inline bool withinPixelLimit(long long width, long long height) {
  return width > 0 && height > 0 && width <= maxPixels / height;
}

struct Header {
  PixelSize displayed;  // quarter-turn orientations already swapped
  std::string loader;   // libvips' loader ("magickload_buffer" for BMP and ICO), or "icns" for our own reader
};

// From the header and metadata only; none when the file is no picture we can read, whatever its
// name: one whose first bytes are of no kind we read never reaches a decoder.
std::optional<Header> measure(const std::filesystem::path& url);

// The first image of the file, upright, its longer side min(longest, maxSide) (whole when none).
// Most kinds come back as a pipeline that decodes, shrinking as it goes, while a writer pulls
// the pixels: a broken file may then first show as a failed write. Throws Actions::Failure:
// 不是能读的图片, or 读取失败 (with the reason when the picture has too many pixels), naming
// the file.
vips::VImage load(const std::filesystem::path& url, std::optional<long> maxSide);
vips::VImage load(const std::filesystem::path& url, const Header& header, std::optional<long> maxSide);

// The picture decoded whole into memory; throws 读取失败 naming the file when it cannot be.
vips::VImage decoded(const std::filesystem::path& url, const vips::VImage& picture);

}  // namespace Images::Vips
