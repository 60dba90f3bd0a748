#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "images/format.h"

// The picture operations that decode or encode. They live in libtandrel-images.so, which is
// loaded on the first image action (Platform::ownModule<Images::Codec>), so that building a
// menu never loads a codec.
namespace Images {

struct PixelSize {
  long width = 0;
  long height = 0;
  bool operator==(const PixelSize&) const = default;
};

// A shrink request: percent(n) or maxSide(n).
struct Resize {
  enum class Kind { percent, maxSide };
  Kind kind;
  long value;

  static constexpr Resize percent(long n) { return {Kind::percent, n}; }
  static constexpr Resize maxSide(long n) { return {Kind::maxSide, n}; }
  std::string label() const;  // "50%" or "1024"
};

class Codec {
 public:
  static constexpr const char* moduleName = "libtandrel-images.so";

  // Size as displayed (quarter-turn orientations swap the sides), from the header only;
  // none when the file is no picture that can be read.
  virtual std::optional<PixelSize> pixelSize(const std::filesystem::path& url) = 0;

  // Each writes next to the source under a free name and returns what it wrote; each throws
  // Actions::Failure naming the file (Images::fail).
  virtual std::filesystem::path convert(const std::filesystem::path& source, Format to) = 0;
  virtual std::filesystem::path resize(const std::filesystem::path& source, Resize request) = 0;
  virtual std::vector<std::filesystem::path> exportScales(const std::filesystem::path& source) = 0;
  virtual std::filesystem::path makeICNS(const std::filesystem::path& source) = 0;

 protected:
  ~Codec() = default;
};

}  // namespace Images
