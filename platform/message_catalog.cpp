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

// glibc finds a text through the hash table without checking it: every slot must name a string
// of the file (or be empty), and the probe must end, which it does in a table of a prime number
// of slots that has an empty one. A table of two slots or fewer is not used.
bool hashTableSound(const Words& words, std::uint32_t count) {
  const auto size = words.at(20);
  const auto offset = words.at(24);
  if (!size || !offset) return false;
  if (*size <= 2) return true;
  if (*offset > words.bytes.size() || (words.bytes.size() - *offset) / 4 < *size) return false;
  for (std::uint32_t divisor = 2; divisor <= *size / divisor; ++divisor)
    if (*size % divisor == 0) return false;
  bool empty = false;
  for (std::uint32_t slot = 0; slot < *size; ++slot) {
    const std::uint32_t value = *words.at(std::size_t(*offset) + std::size_t(slot) * 4);
    if (value > count) return false;
    empty = empty || value == 0;
  }
  return empty;
}

// glibc evaluates the header's plural expression for every text with a count, and raises SIGFPE
// on a division or remainder by zero. Its grammar has no unary minus, so a divisor that is a
// number is that number: every '/' and '%' must be followed by one that is not zero. The
// expression is read from "plural=" to its ';', or the end.
bool pluralSound(std::string_view header) {
  header = header.substr(0, header.find('\0'));
  const std::size_t start = header.find("plural=");
  if (start == std::string_view::npos) return true;
  const std::string_view expression = header.substr(start, header.find(';', start) - start);
  for (std::size_t at = 0; at < expression.size(); ++at) {
    if (expression[at] != '/' && expression[at] != '%') continue;
    std::size_t digit = at + 1;
    while (digit < expression.size() && (expression[digit] == ' ' || expression[digit] == '\t')) ++digit;
    bool nonzero = false;
    for (; digit < expression.size() && expression[digit] >= '0' && expression[digit] <= '9'; ++digit)
      nonzero = nonzero || expression[digit] != '0';
    if (!nonzero) return false;
  }
  return true;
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
  // Revision 0 only: later ones add tables (system-dependent strings) that glibc reads unchecked.
  if (revision != 0u || !count || !originals || !translations) return std::nullopt;
  // Each entry takes 16 bytes of tables: a count beyond that is a lie, refused before any work.
  if (*count > bytes.size() / 16 || !hashTableSound(words, *count)) return std::nullopt;

  MessageCatalog catalog;
  for (std::uint32_t i = 0; i < *count; ++i) {
    const auto original = stringAt(words, *originals, i);
    const auto translation = stringAt(words, *translations, i);
    if (!original || !translation) return std::nullopt;
    // The singular names a plural entry; the header (empty msgid) is of no use to a lookup.
    const std::string_view msgid = original->substr(0, original->find('\0'));
    if (!msgid.empty()) catalog.entries_.emplace(msgid, *translation);
    else if (!pluralSound(*translation)) return std::nullopt;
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
