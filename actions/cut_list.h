#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/progress.h"

namespace Actions {

// Replaces the cut list (cut.json) with `urls`, each path once, and returns how many it holds.
// Throws Actions::Failure when the list cannot be saved (the older list is then dropped, so a
// later paste never moves what an earlier cut named), and when the root folder "/" is asked to
// be cut.
std::size_t setCut(const std::vector<std::filesystem::path>& urls);

// The stored items that still exist, in stored order. Never fails.
std::vector<std::filesystem::path> cutItems();

// The absolute paths a cut list file names, as stored, without asking whether they exist.
// Empty when the file is missing or not a usable list. Never fails.
std::vector<std::string> storedCutPaths(const std::filesystem::path& file);

// Removes the cut list. Never fails.
void clearCut();

// Moves every cut item into `into`; returns the items now there. Throws Actions::Failure
// "有文件没移过去：…" after trying every item. The cut list is always gone afterwards. A paste
// interrupted earlier (its process gone) first gets its list put back and its unfinished
// hidden copy removed. `progress`, when given, hears of each item and is asked between items
// whether the user stopped the paste: then the items not reached stay where they are, and the
// list is gone all the same.
std::vector<std::filesystem::path> paste(const std::filesystem::path& into, Platform::Progress* progress = nullptr);

}  // namespace Actions
