#pragma once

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

}  // namespace Images::Vips
