// The codec module's one exported symbol.
#include "images/codec_module.h"
#include "images/new_pictures.h"
#include "images/picture_read.h"

namespace Images::codec {
namespace {

class VipsCodec final : public detail::Codec {
 public:
  std::optional<PixelSize> pixelSize(const std::filesystem::path& url) override {
    // Unlike the methods below, this does not call ready(): a picture without a header gives none
    // instead of a failure naming the file.
    const std::optional<Header> header = measure(url);
    if (!header) return std::nullopt;
    return header->displayed;
  }
  std::filesystem::path convert(const std::filesystem::path& source, Format to) override {
    ready(source);
    // The codec:: qualifier is needed: inside the class, plain convert would find this method and
    // call itself without end. The same holds for the three methods below.
    return codec::convert(source, to);
  }
  std::filesystem::path resize(const std::filesystem::path& source, Resize request) override {
    ready(source);
    return codec::resize(source, request);
  }
  std::vector<std::filesystem::path> exportScales(const std::filesystem::path& source) override {
    ready(source);
    return codec::exportScales(source);
  }
  std::filesystem::path makeICNS(const std::filesystem::path& source) override {
    ready(source);
    return codec::makeICNS(source);
  }

 private:
  // Runs before any codec work in each method that writes, so a libvips that cannot start is
  // reported as a failure to read that source.
  static void ready(const std::filesystem::path& source) {
    if (!startVips()) throw fail(source, "读取失败：libvips 无法启动");
  }
};

}  // namespace
}  // namespace Images::codec

extern "C" __attribute__((visibility("default"))) Images::detail::Codec* tandrel_images_codec() {
  // Built on the first call and shared by all later ones; the module keeps ownership, so callers
  // must not delete the pointer.
  static Images::codec::VipsCodec codec;
  return &codec;
}
