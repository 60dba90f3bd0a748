#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "images/codec.h"

// The codec module's Images::Codec: libvips for reading, shrinking and most encoders, libheif
// for HEIC and AVIF, our own icns writer. makeICNS is in icon_file.cpp, the rest in
// vips_codec.cpp.
namespace Images::Vips {

class VipsCodec final : public Codec {
 public:
  std::optional<PixelSize> pixelSize(const std::filesystem::path& url) override;
  std::filesystem::path convert(const std::filesystem::path& source, Format to) override;
  std::filesystem::path resize(const std::filesystem::path& source, Resize request) override;
  std::vector<std::filesystem::path> exportScales(const std::filesystem::path& source) override;
  std::filesystem::path makeICNS(const std::filesystem::path& source) override;

 private:
  // Throws a failure to read source when libvips cannot start.
  static void ready(const std::filesystem::path& source);
};

}  // namespace Images::Vips
