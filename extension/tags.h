#pragma once

#include <optional>
#include <string_view>

#include "extension/menu.h"

// The tag scheme: the one place that turns a menu entry into its tag and a tag back into the
// entry. The menu builder encodes, the handlers decode; nothing else does arithmetic on tags.
//
//   tag = base + section + entry
//
//   base     10000 in the items menu (kind items), 0 in every other menu; so a tag above 9999
//            means "from the items menu". Send to Ombrix and cut are always 10000, paste always 0.
//   section  0 for submenu parents, open terminal, send, cut and paste (their tag carries no
//            entry); 1000 new file, 2000 open with, 3000 copy path, 4000 image tools.
//   entry    new file: the template's position in Actions::templates (0 to 39)
//            open with: the position among the existing editors (0 to 19)
//            copy path: Actions::PathStyle's raw value (1 to 4)
//            image tools: an ImageCode below
//
// Decoding is tag mod 10000 minus the section, the remainder keeping the sign of the tag as C++'s
// % does; so a missing sender (tag 0) gives a negative entry, which names nothing. A tag carries
// only numbers: new-file and open-with entries are positions in lists read again when the click
// arrives, and name another entry once the list has changed (see namesListPosition).
namespace Tags {

inline constexpr long itemsMenuBase = 10000;

enum class Section : long { none = 0, newFile = 1000, openWith = 2000, copyPath = 3000, imageTools = 4000 };

// The image codes, the entries of the image section. 1 to 4 are Images::Format's raw values.
namespace ImageCode {
inline constexpr long png = 1, jpg = 2, heic = 3, avif = 4;
inline constexpr long percent50 = 11, percent25 = 12, side2048 = 13, side1024 = 14, side512 = 15;
inline constexpr long scales = 21, icns = 22;
inline constexpr long sizes = 31, base64 = 32, dataURI = 33;

// Codes the menu never made still mean what they always did: any code above the last copies a
// data URI; any other unknown code names no tool.
inline constexpr long known(long code) { return code > dataURI ? dataURI : code; }
}  // namespace ImageCode

inline constexpr long base(MenuKind kind) { return kind == MenuKind::items ? itemsMenuBase : 0; }

inline constexpr long make(long base, Section section, long entry = 0) { return base + long(section) + entry; }

// A missing sender, or one that is not a menu item, counts as tag 0.
inline long of(const MenuItem* sender) { return sender ? sender->tag : 0; }

// True for an item of the items menu (kind items).
inline constexpr bool fromItemsMenu(long tag) { return tag > 9999; }

// The entry within a section; negative for a tag of an earlier section or of no item.
inline constexpr long entry(long tag, Section section) { return tag % itemsMenuBase - long(section); }

// The entry as a list position, or none when it is negative. The caller still checks it against
// the list's length.
inline constexpr std::optional<size_t> position(long tag, Section section) {
  const long at = entry(tag, section);
  return at < 0 ? std::nullopt : std::optional<size_t>(size_t(at));
}

// True for the actions whose entry is a position in a list read again at click time (templates,
// existing editors): only the title the user saw tells whether the position still names it.
inline bool namesListPosition(Action action) { return action == Action::newFile || action == Action::openWith; }

}  // namespace Tags
