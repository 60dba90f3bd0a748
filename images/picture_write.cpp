#include "images/picture_write.h"

#include <algorithm>
#include <string_view>
#include <system_error>
#include <vector>

#include "actions/place_item.h"
#include "actions/free_url.h"
#include "images/heif_encode.h"
#include "images/named_failure.h"
#include "images/picture_read.h"
#include "platform/file_io.h"
#include "platform/translation.h"

using vips::VImage;
using vips::VOption;

namespace Images::Vips {
namespace {

// The platform's quality 0.9 on libjpeg's scale.
constexpr int jpegQuality = 90;

// The system's words in a libvips error, which adds them as "unix error: No space left on
// device" (newer libvips: "system error: …"); empty when the error is libvips' own. The
// first such line is the cause: later ones only say that the steps above it failed too.
std::string systemReason(std::string_view vipsError) {
  for (size_t start = 0; start < vipsError.size();) {
    const size_t end = std::min(vipsError.find('\n', start), vipsError.size());
    const std::string_view line = vipsError.substr(start, end - start);
    start = end + 1;
    for (const std::string_view marker : {"unix error: ", "system error: "}) {
      if (!line.starts_with(marker)) continue;
      const std::string_view reason = line.substr(marker.size());
      if (!reason.empty() && !reason.starts_with("Unknown error")) return std::string(reason);
    }
  }
  return {};
}

bool isGrey(const VImage& picture) {
  const VipsInterpretation kind = picture.interpretation();
  return kind == VIPS_INTERPRETATION_B_W || kind == VIPS_INTERPRETATION_GREY16;
}

VImage toUchar(VImage picture) {
  return picture.format() == VIPS_FORMAT_UCHAR ? picture : picture.cast(VIPS_FORMAT_UCHAR);
}

// Camera data, location, comments and the orientation tag stay behind; the colour profile is
// part of what the pixels mean and stays, unless it no longer fits them (the CMYK profile of a
// picture decoded to sRGB, the grey profile of a picture now in colour).
void keepOnlyColourProfile(VImage& picture) {
  char** fields = vips_image_get_fields(picture.get_image());
  for (char** field = fields; *field != nullptr; ++field)
    if (std::string_view(*field) != VIPS_META_ICC_NAME) picture.remove(*field);
  g_strfreev(fields);
  if (picture.get_typeof(VIPS_META_ICC_NAME) != 0) {
    size_t length = 0;
    const void* profile = picture.get_blob(VIPS_META_ICC_NAME, &length);
    if (!vips_icc_is_compatible_profile(picture.get_image(), profile, length)) picture.remove(VIPS_META_ICC_NAME);
  }
}

// 8-bit sRGB, or 8-bit grey when `keepGrey` and the picture is grey; extra bands (alpha) kept.
// Of the metadata only the colour profile stays, and only while it still fits the pixels.
VImage eightBit(const VImage& picture, bool keepGrey) {
  const bool grey = keepGrey && isGrey(picture);
  const VipsInterpretation wanted = grey ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB;
  VImage out = picture;
  if (out.interpretation() != wanted || out.format() != VIPS_FORMAT_UCHAR) out = out.colourspace(wanted);
  out = toUchar(out).copy();  // a header of our own, whose metadata we may change
  keepOnlyColourProfile(out);
  return out;
}

// The pixels each encoder takes: 8-bit, grey kept where the format allows it. JPEG has no
// alpha, so transparent parts are laid over white; HEIC and AVIF are written as RGB(A).
VImage prepare(const VImage& picture, Format format) {
  switch (format.value()) {
    case Format::png:
      return eightBit(picture, true);
    case Format::jpg: {
      VImage flat = eightBit(picture, true);
      if (flat.has_alpha()) flat = toUchar(flat.flatten(VImage::option()->set("background", std::vector<double>{255})));
      return flat;
    }
    case Format::heic:
    case Format::avif:
      break;
  }
  VImage rgb = eightBit(picture, false);
  if (rgb.bands() > 4) rgb = rgb.extract_band(0, VImage::option()->set("n", 4));
  return rgb;  // the encoder's own buffer is filled straight from this pipeline
}

// What the PNG and JPEG writers carry over besides the pixels. libvips 8.15 and later write an
// EXIF block (orientation, resolution) of their own unless told to keep only the colour profile;
// 8.14 writes only what the picture holds, and its only switch ("strip") would drop the profile.
VOption* savedMetadata(VOption* options) {
#if VIPS_MAJOR_VERSION > 8 || (VIPS_MAJOR_VERSION == 8 && VIPS_MINOR_VERSION >= 15)
  return options->set("keep", VIPS_FOREIGN_KEEP_ICC);
#else
  return options;
#endif
}

void encode(VImage& picture, Format format, int descriptor) {
  VImage pixels = prepare(picture, format);
  picture = VImage();
  switch (format.value()) {
    case Format::png:
      pixels.pngsave_target(vips::VTarget::new_to_descriptor(descriptor), savedMetadata(VImage::option()));
      return;
    case Format::jpg:
      pixels.jpegsave_target(vips::VTarget::new_to_descriptor(descriptor),
                             savedMetadata(VImage::option()->set("Q", jpegQuality)));
      return;
    case Format::heic:
    case Format::avif:
      encodeHeif(pixels, format, descriptor);
      return;
  }
}

}  // namespace

std::filesystem::path write(VImage& picture, const std::filesystem::path& folder, const std::string& name,
                            Format format) {
  if (!withinPixelLimit(picture.width(), picture.height()))
    throw fail(Actions::freeURL(folder, name), Tr::tr("“%s”写入失败：图片超过 2.68 亿像素"));
  try {
    return Actions::placeNewFile(folder, name, 0666,
                                 [&](int descriptor) { encode(picture, format, descriptor); });
  } catch (const NoEncoder&) {
    throw fail(Actions::freeURL(folder, name), Tr::tr("“%s”不能输出为 %s"), format.name());
  } catch (const std::system_error& error) {
    throw fail(Actions::freeURL(folder, name), Tr::tr("“%s”写入失败：%s"), error.code().message());
  } catch (const vips::VError& error) {
    const std::string reason = systemReason(error.what());
    vips_error_clear();
    if (!reason.empty()) throw fail(Actions::freeURL(folder, name), Tr::tr("“%s”写入失败：%s"), reason);
  } catch (const std::exception&) {
  }
  throw fail(Actions::freeURL(folder, name), Tr::tr("“%s”写入失败"));
}

VImage rgba8(const VImage& picture) {
  VImage rgb = eightBit(picture, false);
  if (rgb.bands() > 4) rgb = rgb.extract_band(0, VImage::option()->set("n", 4));
  if (!rgb.has_alpha()) rgb = rgb.bandjoin_const({255});
  return rgb;
}

void writeBytes(int descriptor, std::string_view bytes) {
  if (const int error = Platform::FileIO::writeAll(descriptor, bytes); error != 0)
    throw std::system_error(error, std::generic_category(), "write");
}

}  // namespace Images::Vips
