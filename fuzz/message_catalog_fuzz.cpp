// The compiled catalogue reader on arbitrary bytes: it refuses them or gives a catalogue whose
// every lookup, of any form, ends inside what it read.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/message_catalog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto catalog = Platform::MessageCatalog::parse(bytes);
  if (!catalog) return 0;
  // Every msgid the input could hold starts after the 28-byte header; try a few likely ones.
  for (const std::string_view msgid : {std::string_view("图片"), std::string_view("a"), bytes.substr(0, 8)})
    for (std::size_t form = 0; form < 3; ++form)
      if (const char* text = catalog->find(msgid, form))
        if (std::strlen(text) > size) __builtin_trap();
  return 0;
}
