#pragma once

#include <string_view>

#include <vips/vips8>

#include "images/format.h"

// HEIC and AVIF output through libheif, where the encoders' speed settings are ours to choose.
namespace Images::Vips {

// Raised when this system has no encoder for the format at all.
struct NoEncoder {};

// Encodes an 8-bit sRGB picture (3 bands, or 4 with alpha) as `format` (heic or avif) and
// writes the file to the open descriptor. `picture` is emptied once the encoder has its own
// copy of the pixels, so that ours can go. Throws NoEncoder, vips::VError, or
// std::runtime_error when encoding or writing fails.
void encodeHeif(vips::VImage& picture, Format format, int descriptor);

// Whether AVIF is made with the SVT-AV1 encoder libheif names so ("SVT-AV1 encoder v4.2.0")
// rather than aom. From SVT-AV1 4 on it matches aom's picture in a smaller file for less
// processor time; SVT-AV1 2 (Debian 13) takes some three times aom's time for the same picture,
// so aom stays there (bench/images/avif.sh).
inline bool svtBeatsAom(std::string_view encoderName) {
  const std::string_view prefix = "SVT-AV1 encoder v";
  if (encoderName.substr(0, prefix.size()) != prefix) return false;
  int major = 0;
  std::size_t at = prefix.size();
  for (; at < encoderName.size() && encoderName[at] >= '0' && encoderName[at] <= '9' && major < 1000; ++at)
    major = major * 10 + (encoderName[at] - '0');
  return at > prefix.size() && major >= 4;
}

}  // namespace Images::Vips
