#include "platform/short_message.h"

#include "platform/translation.h"

namespace Platform {
namespace {

constexpr size_t shownLines = 10;
constexpr size_t shownCharacters = 300;

// `line` up to its 300th character, then "…". Characters are counted as UTF-8 lead bytes, so a
// cut never splits one; bytes that are not UTF-8 count as characters of their own.
std::string cut(std::string_view line) {
  size_t characters = 0;
  for (size_t at = 0; at < line.size(); ++at) {
    if ((static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) continue;
    if (characters++ == shownCharacters) return std::string(line.substr(0, at)) + "…";
  }
  return std::string(line);
}

}  // namespace

void ShortLines::add(std::string_view text) {
  for (;;) {
    const size_t end = text.find('\n');
    if (kept_.size() < shownLines) kept_.push_back(cut(text.substr(0, end)));
    ++count_;
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 1);
  }
}

std::string ShortLines::text() const {
  const size_t shown = count_ > shownLines ? shownLines - 1 : kept_.size();
  std::string text;
  for (size_t i = 0; i < shown; ++i) text += (i ? "\n" : "") + kept_[i];
  if (count_ > shownLines) {
    const size_t more = count_ - shown;
    // TRANSLATORS: the last line of a long list of problems, after the first nine.
    text += "\n" + Tr::format(Tr::trn("另有 %zu 条未列出", "另有 %zu 条未列出", more), {std::to_string(more)});
  }
  return text;
}

std::string shortMessage(const std::string& message) {
  ShortLines lines;
  lines.add(message);
  return lines.text();
}

}  // namespace Platform
