#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "images/operations.h"

// The contract between the core and libtandrel-images.so, the module that holds the codecs.
namespace Images::detail {

inline constexpr const char* moduleName = "libtandrel-images.so";
inline constexpr const char* codecSymbol = "tandrel_images_codec";

// The operations that decode or encode pictures. Each behaves as its namesake in
// images/operations.h and throws Actions::Failure the same way.
class Codec {
 public:
  virtual std::optional<PixelSize> pixelSize(const std::filesystem::path& url) = 0;
  virtual std::filesystem::path convert(const std::filesystem::path& source, Format to) = 0;
  virtual std::filesystem::path resize(const std::filesystem::path& source, Resize request) = 0;
  virtual std::vector<std::filesystem::path> exportScales(const std::filesystem::path& source) = 0;
  virtual std::filesystem::path makeICNS(const std::filesystem::path& source) = 0;

 protected:
  ~Codec() = default;
};

// The module's one exported entry: the process-wide codec, ready to use.
using CodecEntry = Codec* (*)();

}  // namespace Images::detail
