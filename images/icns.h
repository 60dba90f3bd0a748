#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The Apple icon container: a header ("icns" + total length) and typed elements.
namespace Images::Icns {

struct Element {
  std::string type;  // four-character code such as "ic07"
  std::string data;  // the payload as stored
};

// The element type that holds a PNG rendering of a square of `side` pixels
// (16, 32, 64, 128, 256, 512 or 1024); empty for any other side.
std::string_view pngTypeForSide(int side);

// A complete icns file holding the elements in the given order.
std::string write(const std::vector<Element>& elements);

// The elements of an icns file, in stored order. Throws std::runtime_error when the
// container is malformed (bad magic, lengths that run past the end).
std::vector<Element> read(std::string_view bytes);

// The first image the file holds that can be handed on: either encoded bytes of a PNG or
// JPEG 2000 payload, or 8-bit RGBA pixels decoded from the ARGB and RLE kinds.
struct Image {
  std::string encoded;           // PNG or JPEG 2000 bytes, when the element holds them
  int width = 0, height = 0;     // set with rgba
  std::vector<std::uint8_t> rgba;  // width * height * 4, when decoded here
};
// None when no element can be decoded (or the container is malformed).
std::optional<Image> firstImage(std::string_view bytes);

}  // namespace Images::Icns
