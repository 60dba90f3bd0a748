// Telling a picture's kind from a file's first bytes, on arbitrary bytes: it looks at no more
// than pictureKindBytes of them, so what follows can never change the answer.
#include <cstdint>
#include <string>
#include <string_view>

#include "images/picture_kind.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto kind = Images::pictureKind(bytes);
  if (Images::pictureKind(bytes.substr(0, Images::pictureKindBytes)) != kind) __builtin_trap();
  if (Images::pictureKind(std::string(bytes) + "\x89PNG") != kind && size >= Images::pictureKindBytes) __builtin_trap();
  return 0;
}
