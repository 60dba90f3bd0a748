#include "platform/message_catalog.h"

#include <cstdint>

#include "platform/file_io.h"

namespace Platform {

namespace {

constexpr std::size_t catalogLimit = 4 << 20;
constexpr std::uint32_t magic = 0x950412de;

// The header fields, in whichever byte order the file was written.
struct Words {
  std::string_view bytes;
  bool swapped = false;

  std::optional<std::uint32_t> at(std::size_t offset) const {
    if (offset > bytes.size() || bytes.size() - offset < 4) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const auto byte = static_cast<unsigned char>(bytes[offset + (swapped ? i : 3 - i)]);
      value = value << 8 | byte;
    }
    return value;
  }
};

// String `index` of the table at `table`: its length and offset, then the bytes, which end in a NUL.
std::optional<std::string_view> stringAt(const Words& words, std::uint32_t table, std::uint32_t index) {
  const std::size_t descriptor = std::size_t(table) + std::size_t(index) * 8;
  const auto length = words.at(descriptor);
  const auto offset = words.at(descriptor + 4);
  if (!length || !offset) return std::nullopt;
  if (*offset > words.bytes.size() || words.bytes.size() - *offset <= *length) return std::nullopt;
  if (words.bytes[std::size_t(*offset) + *length] != '\0') return std::nullopt;
  return words.bytes.substr(*offset, *length);
}

}  // namespace

std::optional<MessageCatalog> MessageCatalog::parse(std::string_view bytes) {
  Words words{bytes};
  const auto first = words.at(0);
  if (!first) return std::nullopt;
  if (*first != magic) {
    words.swapped = true;
    if (words.at(0) != magic) return std::nullopt;
  }
  const auto revision = words.at(4);
  const auto count = words.at(8);
  const auto originals = words.at(12);
  const auto translations = words.at(16);
  if (!revision || (*revision >> 16) != 0 || !count || !originals || !translations) return std::nullopt;
  // Each entry takes 16 bytes of tables: a count beyond that is a lie, refused before any work.
  if (*count > bytes.size() / 16) return std::nullopt;

  MessageCatalog catalog;
  for (std::uint32_t i = 0; i < *count; ++i) {
    const auto original = stringAt(words, *originals, i);
    const auto translation = stringAt(words, *translations, i);
    if (!original || !translation) return std::nullopt;
    // The singular names a plural entry; the header (empty msgid) is of no use to a lookup.
    const std::string_view msgid = original->substr(0, original->find('\0'));
    if (!msgid.empty()) catalog.entries_.emplace(msgid, *translation);
  }
  return catalog;
}

std::optional<MessageCatalog> MessageCatalog::read(const std::string& file) {
  const auto whole = FileIO::readWhole(file, catalogLimit);
  if (!whole.ok()) return std::nullopt;
  return parse(whole.bytes);
}

const char* MessageCatalog::find(std::string_view msgid, std::size_t index) const {
  const auto entry = entries_.find(std::string(msgid));
  if (entry == entries_.end()) return nullptr;
  const std::string& forms = entry->second;
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    const std::size_t end = forms.find('\0', start);
    if (end == std::string::npos) return nullptr;
    start = end + 1;
  }
  // An empty translation means "not translated", as gettext reads it.
  if (start >= forms.size() || forms[start] == '\0') return nullptr;
  return forms.c_str() + start;
}

}  // namespace Platform
