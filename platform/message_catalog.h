#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Platform {

// A compiled gettext catalogue (.mo) read by us, for the cases gettext cannot serve: a language
// with no catalogue of its own, which gets the English one, and a folder whose catalogues are not
// fit for gettext. Only what a lookup needs is kept.
class MessageCatalog {
 public:
  // The catalogue in `bytes`, or nothing when they are not a well-formed .mo file: one that glibc's
  // gettext too can read without crashing or hanging (sound tables and hash table, revision 0,
  // a plural expression that never divides by zero).
  static std::optional<MessageCatalog> parse(std::string_view bytes);
  // Reads `file` (a regular file of at most 4 MiB) and parses it; nothing when either fails.
  static std::optional<MessageCatalog> read(const std::string& file);

  // The translation of `msgid`, or null. For a plural entry, form `index` of it, or null when it
  // has fewer forms.
  const char* find(std::string_view msgid, std::size_t index = 0) const;

 private:
  // msgid (the singular, for a plural entry) -> its forms, NUL-separated.
  std::unordered_map<std::string, std::string> entries_;
};

}  // namespace Platform
