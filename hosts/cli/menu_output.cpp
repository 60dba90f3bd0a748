/*
 * Prints a menu as text, JSON or title paths, and finds an item again by its title path or by
 * action and tag. The printers and findByTag recurse into submenus; findByTitles goes down one
 * level for each "/". Both finders return pointers into the menu they were given, so that menu
 * must outlive the result.
 */
#include "hosts/cli/menu_output.h"

#include "extension/action_text.h"

#include <nlohmann/json.hpp>

#include "platform/escape_controls.h"

namespace {

void appendText(const Menu& menu, int depth, std::string& out) {
  for (const MenuItem& item : menu.items) {
    // Two spaces a level: an item inside a submenu of a submenu, at depth 2, starts after four.
    out.append(size_t(depth) * 2, ' ');
    if (item.separator) {
      out += "--------\n";
      continue;
    }
    // Titles are template and file names: shown, never acted on by the terminal.
    out += Platform::escapeControls(item.title) + "    [" + std::string(ActionText::name(item.action)) + " " + std::to_string(item.tag) + "]\n";
    if (item.submenu) appendText(*item.submenu, depth + 1, out);
  }
}

nlohmann::ordered_json toJSON(const Menu& menu) {
  nlohmann::ordered_json entries = nlohmann::ordered_json::array();
  for (const MenuItem& item : menu.items) {
    if (item.separator) {
      nlohmann::ordered_json separator{{"separator", true}};
      // A separator's title is not printed as one; it becomes "group", and the key is absent when
      // the title is empty.
      if (!item.title.empty()) separator["group"] = item.title;
      entries.push_back(std::move(separator));
      continue;
    }
    nlohmann::ordered_json entry = nlohmann::ordered_json::object();
    entry["title"] = item.title;
    entry["action"] = ActionText::name(item.action);
    entry["tag"] = item.tag;
    // Image and submenu are written as null when absent, so each entry that is not a separator has
    // the same five keys.
    entry["image"] = item.image ? nlohmann::ordered_json(item.image->name) : nlohmann::ordered_json(nullptr);
    entry["submenu"] = item.submenu ? toJSON(*item.submenu) : nlohmann::ordered_json(nullptr);
    entries.push_back(std::move(entry));
  }
  return entries;
}

// The prefix is empty or ends in "/". Skipping a submenu for its title also skips everything below
// it, because those paths would have to contain that title.
void appendTitles(const Menu& menu, const std::string& prefix, std::string& out) {
  for (const MenuItem& item : menu.items) {
    // A title with "/" cannot be told apart from a path of titles; one that cannot be shown as it
    // is (control characters) is not offered to the shell.
    if (item.separator || item.title.empty() || item.title.find('/') != std::string::npos ||
        Platform::escapeControls(item.title) != item.title)
      continue;
    const std::string path = prefix + item.title;
    if (item.submenu) {
      out += path + "/\n";
      appendTitles(*item.submenu, path + "/", out);
    } else if (item.action != Action::none) {
      out += path + "\n";
    }
  }
}

}  // namespace

std::string menuTitles(const std::optional<Menu>& menu) {
  std::string out;
  if (menu) appendTitles(*menu, "", out);
  return out;
}

std::string menuText(const std::optional<Menu>& menu) {
  if (!menu) return "(no menu)\n";
  std::string out;
  appendText(*menu, 0, out);
  return out;
}

std::string menuJSON(const std::optional<Menu>& menu) {
  // Invalid UTF-8 in a file name must not abort the output.
  return (menu ? toJSON(*menu) : nlohmann::ordered_json(nullptr)).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) +
         "\n";
}

// For "A/B", the first round takes "A" from the top level and moves to its submenu with start at
// 2; the second finds no further slash and returns "B" from there. If "A" has no submenu, level is
// null and so is the result. The first of several equal titles wins, and a path may end on a
// submenu's own item.
const MenuItem* findByTitles(const Menu& menu, const std::string& titlePath) {
  const Menu* level = &menu;
  const MenuItem* found = nullptr;
  size_t start = 0;
  for (;;) {
    const size_t slash = titlePath.find('/', start);
    const std::string title = titlePath.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    found = nullptr;
    if (level == nullptr) return nullptr;
    for (const MenuItem& item : level->items)
      if (!item.separator && item.title == title) {
        found = &item;
        break;
      }
    if (found == nullptr || slash == std::string::npos) return found;
    level = found->submenu.get();
    start = slash + 1;
  }
}

// Searches depth first, testing an item before its submenu, so the first match in display order is
// returned.
const MenuItem* findByTag(const Menu& menu, Action action, long tag) {
  for (const MenuItem& item : menu.items) {
    if (!item.separator && item.action == action && item.tag == tag) return &item;
    if (item.submenu)
      if (const MenuItem* found = findByTag(*item.submenu, action, tag)) return found;
  }
  return nullptr;
}
