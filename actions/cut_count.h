#pragma once

#include <cstddef>

namespace Actions {

// How many cut items the menu's paste entry names: the items of the cut list that exist.
// The menu asks on every right-click, so the list is read and parsed again only when cut.json
// changes (another device, inode, size or modification time). A short list is checked item by
// item on every call; a long one only when the file changes, so that its items cost no stat
// each on every menu. Without a list, the list that a killed paste left, which the next paste
// puts back, is counted: found by a stat of the storage folder (listed only when it changes) and
// a signal 0 to each paste's process. Never fails: no list, or an unusable one, counts 0. Safe
// from any thread.
std::size_t cutCount();

}  // namespace Actions
