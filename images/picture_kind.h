#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

// The kinds of picture the image tools decode, told from a file's first bytes. Only these reach
// a decoder: a file of any other kind, whatever its name, is no picture we read.
namespace Images {

enum class PictureKind { png, jpeg, gif, webp, tiff, heif, jpeg2000, bmp, ico };

// How many of the first bytes pictureKind needs to tell every kind.
inline constexpr std::size_t pictureKindBytes = 16;

// The kind the bytes begin with, or none. Looks at no more than the first pictureKindBytes.
std::optional<PictureKind> pictureKind(std::string_view head);

}  // namespace Images
