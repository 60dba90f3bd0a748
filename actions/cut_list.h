#pragma once

#include <filesystem>
#include <vector>

namespace Actions {

// Replaces the cut list (cut.json). Never fails; failures are ignored.
void setCut(const std::vector<std::filesystem::path>& urls);

// The stored items that still exist, in stored order. Never fails.
std::vector<std::filesystem::path> cutItems();

// Removes the cut list. Never fails.
void clearCut();

// Moves every cut item into `into`; returns the items now there. Throws Actions::Failure
// "有文件没移过去：…" after trying every item. The cut list is always gone afterwards.
std::vector<std::filesystem::path> paste(const std::filesystem::path& into);

}  // namespace Actions
