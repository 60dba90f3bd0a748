#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <vips/vips8>

#include "images/format.h"

// Writing inside the codec module.
namespace Images::Vips {

// Encodes the picture as `format` into a new file placed under the free name for `name` in
// `folder`, and returns where it landed. The encoder writes into a temporary file in that
// folder, so a failed or interrupted encode leaves no partial picture behind. Throws Actions::Failure naming
// the output file: 不能输出为 <format> or 写入失败. `picture` is emptied as soon as the encoder
// no longer needs it, so that its memory can go before encoding ends.
std::filesystem::path write(vips::VImage& picture, const std::filesystem::path& folder,
                            const std::string& name, Format format);

// The picture as 8-bit sRGB with an alpha band: the form icon renderings are drawn in.
vips::VImage rgba8(const vips::VImage& picture);

// Writes all bytes to the descriptor; throws std::system_error.
void writeBytes(int descriptor, std::string_view bytes);

}  // namespace Images::Vips
