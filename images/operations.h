#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/failure.h"
#include "images/format.h"

// The image tools. Operations that decode or encode pictures live in a codec module that is
// loaded on first use, so that building a menu never loads a codec.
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

  static Resize percent(long n) { return {Kind::percent, n}; }
  static Resize maxSide(long n) { return {Kind::maxSide, n}; }
  std::string label() const;  // "50%" or "1024"
};

// "“name”" + message, naming the file's last path component.
Actions::Failure fail(const std::filesystem::path& url, std::string_view message);

// Size as displayed (quarter-turn orientations swap the sides), from the header only.
std::optional<PixelSize> pixelSize(const std::filesystem::path& url);

// Each writes next to the source under a free name and returns what it wrote;
// each throws Actions::Failure worded by fail().
std::filesystem::path convert(const std::filesystem::path& source, Format to);
std::filesystem::path resize(const std::filesystem::path& source, Resize request);
std::vector<std::filesystem::path> exportScales(const std::filesystem::path& source);
std::filesystem::path makeICNS(const std::filesystem::path& source);

// Clipboard texts.
std::string sizeText(const std::vector<std::filesystem::path>& urls);
std::string base64(const std::filesystem::path& url, bool dataURI);  // throws Actions::Failure

}  // namespace Images
