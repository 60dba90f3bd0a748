#include "platform/translation.h"

#include <libintl.h>
#include <locale.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>

#include "platform/file_io.h"
#include "platform/message_catalog.h"

#ifndef TANDREL_LOCALEDIR
#define TANDREL_LOCALEDIR "/usr/share/locale"
#endif

namespace Tr {

namespace {

constexpr const char* domain = "tandrel";

thread_local int untranslated = 0;

std::string& chosenFolder() {
  static std::string folder;
  return folder;
}

// Whether every catalogue of our domain in `folder` reads well by our own reader, which refuses
// what would crash or hang glibc's gettext (tables past the end, a plural that divides by zero).
// Any language's catalogue counts, since LANGUAGE may name any of them.
bool cataloguesReadWell(const std::string& folder) {
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    const std::filesystem::path catalogue = entry->path() / "LC_MESSAGES" / (std::string(domain) + ".mo");
    if (Platform::FileIO::somethingAt(catalogue) && !Platform::MessageCatalog::read(catalogue.string())) return false;
  }
  return true;
}

// Whether gettext may read our catalogues: decided once, when the folder is bound.
bool& gettextReads() {
  static bool reads = false;
  return reads;
}

void bindOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Our own domain only: the host's textdomain() stays what it was. A damaged catalogue is
    // never handed to gettext; our own reader then serves the catalogues that read well.
    const std::string folder = localeFolder();
    if (!cataloguesReadWell(folder)) return;
    bindtextdomain(domain, folder.c_str());
    bind_textdomain_codeset(domain, "UTF-8");
    gettextReads() = true;
  });
}

// What to show when gettext has given back the message id.
enum class Fallback { source, traditional, english };

std::string_view languageOf(std::string_view entry) {
  return entry.substr(0, entry.find_first_of("_.@"));
}

bool isC(std::string_view locale) { return locale == "C" || locale == "POSIX" || locale.starts_with("C."); }

// The messages' locale the environment asks for, as setlocale(LC_MESSAGES, "") reads it.
std::string_view askedLocale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

// Follows the list of languages gettext follows: LANGUAGE unless the locale is C, else the
// LC_MESSAGES locale. Gettext has already tried every catalogue on that list, so the message id
// came back either because the first language that decides is Simplified Chinese or C, or because
// no language on the list has a catalogue with the text. A locale that is not generated (common
// over ssh and in containers) leaves the process in C although the environment names a language:
// then the environment decides, as it would have with the locale there.
Fallback fallback() {
  const char* current = setlocale(LC_MESSAGES, nullptr);
  std::string_view locale = current != nullptr ? current : "C";
  if (isC(locale)) locale = askedLocale();
  if (isC(locale)) return Fallback::source;
  const char* language = std::getenv("LANGUAGE");
  std::string_view list = language != nullptr && *language != '\0' ? language : locale;
  while (!list.empty()) {
    const std::string_view entry = list.substr(0, list.find(':'));
    list.remove_prefix(std::min(list.size(), entry.size() + 1));
    if (entry == "C" || entry == "POSIX") return Fallback::source;
    if (languageOf(entry) != "zh") continue;
    const std::string_view rest = entry.substr(2);
    for (const std::string_view traditional : {"_TW", "_HK", "_MO", "Hant"})
      if (rest.find(traditional) != std::string_view::npos) return Fallback::traditional;
    return Fallback::source;
  }
  return Fallback::english;
}

// A catalogue read once, on first need, and kept for the life of the process.
const Platform::MessageCatalog* catalog(Fallback which) {
  static std::once_flag onceEnglish, onceTraditional;
  static const Platform::MessageCatalog* english = nullptr;
  static const Platform::MessageCatalog* traditional = nullptr;
  const bool isEnglish = which == Fallback::english;
  std::call_once(isEnglish ? onceEnglish : onceTraditional, [&] {
    const std::string file = localeFolder() + (isEnglish ? "/en" : "/zh_TW") + "/LC_MESSAGES/tandrel.mo";
    if (auto read = Platform::MessageCatalog::read(file))
      (isEnglish ? english : traditional) = new Platform::MessageCatalog(std::move(*read));
  });
  return isEnglish ? english : traditional;
}

// The text (for a plural, the form that goes with `count`) from our own reading of a catalogue,
// or `given` when it has none.
const char* fromCatalog(const char* msgid, bool plural, unsigned long count, const char* given) {
  const Fallback which = fallback();
  if (which == Fallback::source) return given;
  const Platform::MessageCatalog* found = catalog(which);
  if (found == nullptr) return given;
  // English has a form for one and another for the rest; Chinese has one form.
  const std::size_t form = plural && which == Fallback::english && count != 1 ? 1 : 0;
  const char* text = found->find(msgid, form);
  return text != nullptr ? text : given;
}

}  // namespace

const char* tr(const char* msgid) {
  if (untranslated > 0 || msgid == nullptr || *msgid == '\0') return msgid;
  try {
    bindOnce();
    const char* text = gettextReads() ? dgettext(domain, msgid) : msgid;
    return text == msgid ? fromCatalog(msgid, false, 1, msgid) : text;
  } catch (...) {  // no memory for the catalogue: the text as it is
    return msgid;
  }
}

const char* trn(const char* one, const char* many, unsigned long count) {
  const char* source = count == 1 ? one : many;
  if (untranslated > 0) return source;
  try {
    bindOnce();
    const char* text = gettextReads() ? dngettext(domain, one, many, count) : source;
    return text == one || text == many ? fromCatalog(one, true, count, text) : text;
  } catch (...) {
    return source;
  }
}

std::string format(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t at = 0; at < pattern.size();) {
    if (pattern[at] != '%' || at + 1 == pattern.size()) {
      out += pattern[at++];
      continue;
    }
    std::size_t end = at + 1;
    if (pattern[end] == '%') {
      out += '%';
      at = end + 1;
      continue;
    }
    // An optional position ("1$"), then a conversion we produce: s, d, zu, lu or ld.
    std::size_t place = 0;
    while (end < pattern.size() && pattern[end] >= '0' && pattern[end] <= '9' && place < 100)
      place = place * 10 + std::size_t(pattern[end++] - '0');
    const bool positional = place > 0 && end < pattern.size() && pattern[end] == '$';
    if (positional) ++end;
    else if (end != at + 1) place = 0, end = at + 1;  // digits without '$': a width, not ours
    std::size_t length = 0;
    const std::string_view rest = pattern.substr(end);
    if (rest.starts_with("s") || rest.starts_with("d")) length = 1;
    else if (rest.starts_with("zu") || rest.starts_with("lu") || rest.starts_with("ld")) length = 2;
    if (length == 0) {
      out += pattern[at++];
      continue;
    }
    const std::size_t index = positional ? place - 1 : next++;
    if (index < values.size()) out += values.begin()[index];
    at = end + length;
  }
  return out;
}

Untranslated::Untranslated() { ++untranslated; }
Untranslated::~Untranslated() { --untranslated; }

std::string localeFolder() {
  const char* set = std::getenv("TDL_LOCALEDIR");
  if (set != nullptr && *set != '\0') return set;
  return chosenFolder().empty() ? TANDREL_LOCALEDIR : chosenFolder();
}

void useLocaleFolder(std::string folder) { chosenFolder() = std::move(folder); }

}  // namespace Tr
