// The icns container reader on arbitrary bytes: it may refuse them, never misread them.
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "images/icns.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    const auto elements = Images::Icns::read(bytes);
    // What was read must write back to a container that reads the same.
    if (Images::Icns::read(Images::Icns::write(elements)).size() != elements.size()) __builtin_trap();
  } catch (const std::runtime_error&) {
    // malformed: refused with a reason
  }
  if (const auto image = Images::Icns::firstImage(bytes); image && !image->rgba.empty()) {
    if (image->rgba.size() != std::size_t(image->width) * std::size_t(image->height) * 4) __builtin_trap();
  }
  return 0;
}
