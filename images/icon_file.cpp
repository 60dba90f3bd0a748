// Building an icns icon: seven square renderings, each a PNG element of the type the icon
// format gives its size.
#include <algorithm>
#include <cmath>
#include <memory>

#include "actions/place_item.h"
#include "images/icns.h"
#include "images/vips_codec.h"
#include "images/picture_read.h"
#include "images/picture_write.h"
#include "platform/translation.h"

using vips::VImage;

namespace Images::Vips {
namespace {

constexpr int sides[] = {16, 32, 64, 128, 256, 512, 1024};

// The picture scaled so its longer side is `side`, centred on a transparent side x side
// square. The placement is rounded to whole pixels.
VImage rendering(const VImage& picture, int side) {
  const double w = picture.width(), h = picture.height();
  const double scale = side / std::max(w, h);
  const int scaledWidth = std::clamp(int(std::lround(w * scale)), 1, side);
  const int scaledHeight = std::clamp(int(std::lround(h * scale)), 1, side);

  // Resampling premultiplied pixels keeps colour from bleeding out of transparent areas.
  VImage scaled = picture.premultiply()
                      .resize(scaledWidth / w, VImage::option()
                                                   ->set("vscale", scaledHeight / h)
                                                   ->set("kernel", VIPS_KERNEL_LANCZOS3))
                      .unpremultiply()
                      .cast(VIPS_FORMAT_UCHAR);
  // Rounding inside the resampler may leave a pixel more or less than asked.
  scaled = scaled.crop(0, 0, std::min(scaled.width(), side), std::min(scaled.height(), side));
  return scaled.embed((side - scaled.width()) / 2, (side - scaled.height()) / 2, side, side,
                      VImage::option()
                          ->set("extend", VIPS_EXTEND_BACKGROUND)
                          ->set("background", std::vector<double>{0, 0, 0, 0}));
}

std::string pngBytes(const VImage& square) {
  VipsBlob* blob = square.pngsave_buffer(VImage::option()->set("strip", true));
  std::unique_ptr<VipsArea, decltype(&vips_area_unref)> owned(VIPS_AREA(blob), &vips_area_unref);
  return std::string(static_cast<const char*>(owned->data), owned->length);
}

}  // namespace

std::filesystem::path VipsCodec::makeICNS(const std::filesystem::path& source) {
  ready(source);
  const VImage picture = decoded(source, rgba8(load(source, 1024L)));

  std::vector<Icns::Element> elements;
  for (const int side : sides) {
    const std::string_view type = Icns::pngTypeForSide(side);
    if (type.empty()) throw fail(source, Tr::tr("“%s”不能输出为 icns"));
    try {
      elements.push_back({std::string(type), pngBytes(rendering(picture, side))});
    } catch (const vips::VError&) {
      vips_error_clear();
      throw fail(source, Tr::tr("“%s”生成 icns 失败"));
    }
  }

  try {
    const std::string bytes = Icns::write(elements);
    return Actions::placeNewFile(source.parent_path(), source.stem().string() + ".icns", 0666,
                                 [&](int descriptor) { writeBytes(descriptor, bytes); });
  } catch (const std::system_error& error) {
    throw fail(source, Tr::tr("“%s”生成 icns 失败：%s"), error.code().message());
  } catch (const std::exception&) {
    throw fail(source, Tr::tr("“%s”生成 icns 失败"));
  }
}

}  // namespace Images::Vips
