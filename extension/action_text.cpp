/*
 * Converts an action and its tag to text and back, with one table serving both directions. split()
 * checks only the shape of a text. Its selector then goes to named(), which may still find no
 * action.
 */
#include "extension/action_text.h"

#include <array>
#include <utility>

namespace ActionText {
namespace {

// The colon is part of each selector: format() adds none, and split() keeps it so that named() can
// match.
constexpr std::array<std::pair<Action, std::string_view>, 9> names{{
    {Action::noop, "noop:"},
    {Action::newFile, "newFile:"},
    {Action::openTerminal, "openTerminal:"},
    {Action::openWith, "openWith:"},
    {Action::copyPath, "copyPath:"},
    {Action::imageAction, "imageAction:"},
    {Action::sendToOmbrix, "sendToOmbrix:"},
    {Action::cut, "cut:"},
    {Action::paste, "paste:"},
}};

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string_view name(Action action) {
  for (const auto& [known, text] : names)
    if (known == action) return text;
  // With no selector, format() gives a bare number, which split() rejects for its missing letters.
  return {};
}

std::optional<Action> named(std::string_view selector) {
  for (const auto& [known, text] : names)
    if (text == selector) return known;
  return std::nullopt;
}

std::string format(Action action, long tag) { return std::string(name(action)) + std::to_string(tag); }

std::optional<Parts> split(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && isLetter(text[at])) ++at;
  if (at == 0 || at == text.size() || text[at] != ':') return std::nullopt;
  const size_t colon = at++;
  const bool negative = at < text.size() && text[at] == '-';
  if (negative) ++at;
  const size_t digits = text.size() - at;
  // Eighteen digits stay below 10^18, so the sum cannot overflow a 64-bit long.
  if (digits == 0 || digits > 18) return std::nullopt;
  long tag = 0;
  for (; at < text.size(); ++at) {
    if (!isDigit(text[at])) return std::nullopt;
    tag = tag * 10 + (text[at] - '0');
  }
  return Parts{std::string(text.substr(0, colon + 1)), negative ? -tag : tag};
}

}  // namespace ActionText
