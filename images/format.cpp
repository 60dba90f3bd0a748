/*
 * Judges pictures by their extension alone and maps the output formats to raw values and names.
 * Both isImage and Format::of look up what lowerExtension returns, so their entries must be lower
 * case and without a dot.
 */
#include "images/format.h"

#include <algorithm>
#include <string>
#include <unordered_set>

namespace Images {

std::string lowerExtension(const std::filesystem::path& url) {
  std::string ext = url.extension().string();
  // extension() keeps the dot, so ".JPG" becomes "JPG"; a name without an extension stays empty.
  if (!ext.empty()) ext.erase(0, 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); });
  return ext;
}

bool isImage(const std::filesystem::path& url) {
  static const std::unordered_set<std::string> readable = {"png", "jpg",  "jpeg", "heic", "heif", "webp", "tif",
                                                          "tiff", "gif", "bmp",  "avif", "icns", "ico",  "jp2"};
  return readable.contains(lowerExtension(url));
}

std::optional<Format> Format::fromRawValue(long rawValue) {
  // Relies on the enumerators running without gaps from png to avif; 0 and 5 both give none.
  if (rawValue < png || rawValue > avif) return std::nullopt;
  return Format(static_cast<Case>(rawValue));
}

// Narrower than isImage: "webp" is readable but gives none here, while "jpeg" and "heif" fold into
// jpg and heic.
std::optional<Format> Format::of(const std::filesystem::path& url) {
  const std::string ext = lowerExtension(url);
  if (ext == "png") return Format(png);
  if (ext == "jpg" || ext == "jpeg") return Format(jpg);
  if (ext == "heic" || ext == "heif") return Format(heic);
  if (ext == "avif") return Format(avif);
  return std::nullopt;
}

std::string_view Format::ext() const {
  switch (case_) {
    case png: return "png";
    case jpg: return "jpg";
    case heic: return "heic";
    case avif: return "avif";
  }
  return {};
}

std::string_view Format::name() const {
  switch (case_) {
    case png: return "PNG";
    case jpg: return "JPG";
    case heic: return "HEIC";
    case avif: return "AVIF";
  }
  return {};
}

}  // namespace Images
