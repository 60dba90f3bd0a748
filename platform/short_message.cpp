#include "platform/short_message.h"

#include <string_view>

#include "platform/translation.h"

namespace Platform {
namespace {

constexpr size_t shownLines = 10;
constexpr size_t shownCharacters = 300;

// `line` up to its 300th character. Characters are counted as UTF-8 lead bytes, so a cut never
// splits one; bytes that are not UTF-8 count as characters of their own.
std::string_view cut(std::string_view line, bool& shortened) {
  size_t characters = 0;
  for (size_t at = 0; at < line.size(); ++at) {
    if ((static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) continue;
    if (characters++ == shownCharacters) {
      shortened = true;
      return line.substr(0, at);
    }
  }
  shortened = false;
  return line;
}

}  // namespace

std::string shortMessage(const std::string& message) {
  std::string shown;
  size_t lines = 0;
  std::string_view rest = message;
  for (;;) {
    const size_t end = rest.find('\n');
    if (lines < shownLines) {
      bool shortened = false;
      if (lines > 0) shown += '\n';
      shown += cut(rest.substr(0, end), shortened);
      if (shortened) shown += "…";
    }
    ++lines;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  if (lines > shownLines) {
    const size_t more = lines - shownLines;
    // TRANSLATORS: the last line of a long list of problems, after the first ten.
    shown += "\n" + Tr::format(Tr::trn("另有 %zu 条未列出", "另有 %zu 条未列出", more), {std::to_string(more)});
  }
  return shown;
}

}  // namespace Platform
