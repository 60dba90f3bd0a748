#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// The one way a user-visible text is translated. The Simplified Chinese text is the message id
// of the gettext domain "tandrel", so without a catalogue everything reads as it always did.
// Texts are looked up in the calling process's LC_MESSAGES locale (and LANGUAGE, as gettext reads
// it): Chinese and C/POSIX get the message id, zh_TW, zh_HK and zh_MO the Traditional catalogue,
// any other language its own catalogue when one is installed, else the English one.
// Nothing here changes the process's text domain, locale or environment, and nothing throws.
namespace Tr {

// The text in the user's language. The pointer lives as long as the process.
const char* tr(const char* msgid);

// The form of a text with a count that goes with `count` (the message id is the same for both).
const char* trn(const char* one, const char* many, unsigned long count);

// Marks a text in a constant table for extraction; it is translated with tr() where it is shown.
constexpr const char* trNoop(const char* msgid) { return msgid; }

// `pattern` with its placeholders replaced by `values`: %s or %d (and %zu, %lu, %ld) take the next
// value, %1$s (and %2$d, …) the one at that place, %% is a percent sign. A placeholder without a
// value becomes nothing and anything else is copied as it stands, so a wrong translation can
// never do more than read oddly. Values are never read as patterns.
std::string format(std::string_view pattern, std::initializer_list<std::string_view> values);

// While one lives, tr() and trn() on this thread give the message ids: how `tandrel run` finds
// an item by its Simplified Chinese title in any language.
class Untranslated {
 public:
  Untranslated();
  ~Untranslated();
  Untranslated(const Untranslated&) = delete;
  Untranslated& operator=(const Untranslated&) = delete;
};

// The folder of the catalogues: $TDL_LOCALEDIR when set, else the one given to
// useLocaleFolder, else the installed one.
std::string localeFolder();

// A program that knows where its catalogues lie (the command: beside its own bin/ folder, in the
// build tree as when installed) says so before its first text, while it runs one thread.
void useLocaleFolder(std::string folder);

}  // namespace Tr
