#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Images {

// True when the lower-cased extension is one of the fourteen readable ones. Never opens the file.
bool isImage(const std::filesystem::path& url);

// The extension without its dot, ASCII letters lower-cased and every other byte kept, whatever
// the locale: "photo.JPG" gives "jpg", "a.tar.GZ" "gz", ".profile" and "README" "".
std::string lowerExtension(const std::filesystem::path& url);

// The four output formats; raw values 1 to 4 travel in menu tags.
class Format {
 public:
  enum Case : int { png = 1, jpg = 2, heic = 3, avif = 4 };

  constexpr Format(Case c) : case_(c) {}

  static std::optional<Format> fromRawValue(long rawValue);  // none outside 1 to 4
  static std::optional<Format> of(const std::filesystem::path& url);  // by extension
  static constexpr std::array<Format, 4> allCases() { return {png, jpg, heic, avif}; }

  constexpr int rawValue() const { return case_; }
  constexpr Case value() const { return case_; }
  std::string_view ext() const;   // "png", "jpg", "heic", "avif"
  std::string_view name() const;  // ext in upper case

  friend constexpr bool operator==(Format, Format) = default;

 private:
  Case case_;
};

}  // namespace Images
