#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "extension/menu.h"

// The one text form of an item's action and tag, "ACTION:TAG" such as "imageAction:14011", as
// hosts pass it to `tandrel run`, and the selector names the menu's text and JSON show.
namespace ActionText {

// "newFile:" and so on; empty for Action::none.
std::string_view name(Action action);
// The action a selector names, or none.
std::optional<Action> named(std::string_view selector);

// "copyPath:13001".
std::string format(Action action, long tag);

// A text shaped as ACTION:TAG (letters, ':', an optional '-' and at most 18 digits), split into
// its selector and tag; none for any other text, such as a title path. The selector may name
// no action: named() tells.
struct Parts {
  std::string selector;
  long tag;
};
std::optional<Parts> split(std::string_view text);

}  // namespace ActionText
