#include "images/icns.h"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace Images::Icns {
namespace {

constexpr std::size_t headerSize = 8;  // four-character code + big-endian 32-bit length

void putLength(std::string& out, std::uint64_t length) {
  if (length > std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("icns: more than 4 GB does not fit the container");
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((length >> shift) & 0xFF));
}

std::uint32_t getLength(std::string_view bytes, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])); };
  return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

bool startsWith(std::string_view data, std::string_view prefix) {
  return data.size() >= prefix.size() && data.substr(0, prefix.size()) == prefix;
}

bool isEncoded(std::string_view data) {
  using namespace std::string_view_literals;
  return startsWith(data, "\x89PNG\r\n\x1a\n"sv)                              // PNG
         || startsWith(data, "\x00\x00\x00\x0cjP  \r\n\x87\n"sv)              // JPEG 2000 signature box
         || startsWith(data, "\xff\x4f\xff\x51"sv);                           // bare JPEG 2000 codestream
}

// The PackBits variant of the classic icon kinds: a byte below 0x80 announces that many plus
// one literal bytes, a byte from 0x80 up repeats the next byte (byte - 0x80 + 3) times. The
// channels are stored one after another, each width * height bytes long. False when the data
// runs out early or a run overshoots the planes.
bool unpackRuns(std::string_view data, std::size_t outSize, std::vector<std::uint8_t>& out) {
  out.assign(outSize, 0);
  std::size_t in = 0, at = 0;
  while (at < outSize) {
    if (in >= data.size()) return false;
    const unsigned count = static_cast<unsigned char>(data[in++]);
    if (count < 0x80) {
      const std::size_t n = count + 1;
      if (n > data.size() - in || n > outSize - at) return false;
      std::memcpy(out.data() + at, data.data() + in, n);
      in += n;
      at += n;
    } else {
      const std::size_t n = count - 0x80 + 3;
      if (in >= data.size() || n > outSize - at) return false;
      std::memset(out.data() + at, static_cast<unsigned char>(data[in++]), n);
      at += n;
    }
  }
  return true;
}

struct Classic {
  std::string_view type;
  int side;
  std::string_view mask;  // empty for the ARGB kinds, which carry their own alpha
};

constexpr Classic classicKinds[] = {
    {"ic04", 16, ""},     {"ic05", 32, ""},     {"is32", 16, "s8mk"},
    {"il32", 32, "l8mk"}, {"ih32", 48, "h8mk"}, {"it32", 128, "t8mk"},
};

const Classic* classicKind(std::string_view type) {
  for (const Classic& kind : classicKinds)
    if (kind.type == type) return &kind;
  return nullptr;
}

// The ARGB kinds: "ARGB", then the alpha, red, green and blue planes packed with runs.
std::optional<Image> decodeARGB(std::string_view data, int side) {
  if (!startsWith(data, "ARGB")) return std::nullopt;
  const std::size_t pixels = static_cast<std::size_t>(side) * side;
  std::vector<std::uint8_t> planes;
  if (!unpackRuns(data.substr(4), pixels * 4, planes)) return std::nullopt;
  Image image{.encoded = {}, .width = side, .height = side, .rgba = std::vector<std::uint8_t>(pixels * 4)};
  for (std::size_t i = 0; i < pixels; ++i) {
    image.rgba[i * 4 + 0] = planes[pixels * 1 + i];
    image.rgba[i * 4 + 1] = planes[pixels * 2 + i];
    image.rgba[i * 4 + 2] = planes[pixels * 3 + i];
    image.rgba[i * 4 + 3] = planes[i];
  }
  return image;
}

// The 24-bit kinds: red, green and blue planes packed with runs (it32 puts four zero bytes
// in front), or, when the payload is as large as the unpacked form, one unused byte and red,
// green, blue per pixel. The alpha comes from the matching 8-bit mask; without one the
// picture is opaque.
std::optional<Image> decodeRGB(std::string_view data, const Classic& kind, const std::vector<Element>& elements) {
  const std::size_t pixels = static_cast<std::size_t>(kind.side) * kind.side;
  Image image{.encoded = {}, .width = kind.side, .height = kind.side, .rgba = std::vector<std::uint8_t>(pixels * 4)};
  if (data.size() >= pixels * 4) {
    for (std::size_t i = 0; i < pixels; ++i)
      for (std::size_t c = 0; c < 3; ++c) image.rgba[i * 4 + c] = static_cast<unsigned char>(data[i * 4 + 1 + c]);
  } else {
    if (kind.type == "it32" && startsWith(data, std::string_view("\0\0\0\0", 4))) data.remove_prefix(4);
    std::vector<std::uint8_t> planes;
    if (!unpackRuns(data, pixels * 3, planes)) return std::nullopt;
    for (std::size_t i = 0; i < pixels; ++i)
      for (std::size_t c = 0; c < 3; ++c) image.rgba[i * 4 + c] = planes[pixels * c + i];
  }
  // A mask shorter than the picture is ignored rather than read past its end.
  const Element* mask = nullptr;
  for (const Element& element : elements)
    if (element.type == kind.mask && element.data.size() >= pixels) {
      mask = &element;
      break;
    }
  for (std::size_t i = 0; i < pixels; ++i)
    image.rgba[i * 4 + 3] = mask ? static_cast<unsigned char>(mask->data[i]) : 0xFF;
  return image;
}

}  // namespace

std::string_view pngTypeForSide(int side) {
  switch (side) {
    case 16: return "icp4";
    case 32: return "icp5";
    case 64: return "icp6";
    case 128: return "ic07";
    case 256: return "ic08";
    case 512: return "ic09";
    case 1024: return "ic10";
    default: return {};
  }
}

std::string write(const std::vector<Element>& elements) {
  std::uint64_t total = headerSize;
  for (const Element& element : elements) {
    if (element.type.size() != 4) throw std::invalid_argument("icns: element type must have four characters");
    total += headerSize + element.data.size();
  }
  std::string out;
  out.reserve(total);
  out += "icns";
  putLength(out, total);
  for (const Element& element : elements) {
    out += element.type;
    putLength(out, headerSize + element.data.size());
    out += element.data;
  }
  return out;
}

std::vector<Element> read(std::string_view bytes) {
  if (bytes.size() < headerSize || bytes.substr(0, 4) != "icns") throw std::runtime_error("icns: not an icns file");
  const std::size_t total = getLength(bytes, 4);
  if (total < headerSize) throw std::runtime_error("icns: file length too small");
  if (total > bytes.size()) throw std::runtime_error("icns: file is truncated");
  // Bytes after the stated length are not part of the container and are left alone.
  std::vector<Element> elements;
  std::size_t at = headerSize;
  while (at < total) {
    if (total - at < headerSize) throw std::runtime_error("icns: element header is truncated");
    const std::size_t length = getLength(bytes, at + 4);
    if (length < headerSize) throw std::runtime_error("icns: element length too small");
    if (length > total - at) throw std::runtime_error("icns: element runs past the end");
    elements.push_back({std::string(bytes.substr(at, 4)), std::string(bytes.substr(at + headerSize, length - headerSize))});
    at += length;
  }
  return elements;
}

std::optional<Image> firstImage(std::string_view bytes) {
  std::vector<Element> elements;
  try {
    elements = read(bytes);
  } catch (const std::runtime_error&) {
    return std::nullopt;
  }
  for (const Element& element : elements) {
    if (isEncoded(element.data)) return Image{.encoded = element.data, .width = 0, .height = 0, .rgba = {}};
    const Classic* kind = classicKind(element.type);
    if (!kind) continue;
    std::optional<Image> image =
        kind->mask.empty() ? decodeARGB(element.data, kind->side) : decodeRGB(element.data, *kind, elements);
    if (image) return image;
  }
  return std::nullopt;
}

}  // namespace Images::Icns
