#pragma once

#include "extension/menu.h"

// The tag scheme shared by the menu builder and the handlers.
namespace Tags {

inline constexpr long itemsMenuBase = 10000;
inline constexpr long newFile = 1000;
inline constexpr long openWith = 2000;
inline constexpr long copyPath = 3000;
inline constexpr long imageTools = 4000;

// A missing sender, or one that is not a menu item, counts as tag 0.
inline long of(const MenuItem* sender) { return sender ? sender->tag : 0; }

// True for an item of the items menu (kind 0).
inline bool fromItemsMenu(long tag) { return tag > 9999; }

// The entry within a section: the remainder keeps the sign of the tag, as C++'s % does.
inline long entry(long tag, long sectionOffset) { return tag % itemsMenuBase - sectionOffset; }

}  // namespace Tags
