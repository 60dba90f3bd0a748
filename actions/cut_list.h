#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Actions {

// Replaces the cut list (cut.json). Never fails; failures are ignored.
void setCut(const std::vector<std::filesystem::path>& urls);

// The stored items that still exist, in stored order. Never fails.
std::vector<std::filesystem::path> cutItems();

// The absolute paths a cut list file names, as stored, without asking whether they exist.
// Empty when the file is missing or not a usable list. Never fails.
std::vector<std::string> storedCutPaths(const std::filesystem::path& file);

// Removes the cut list. Never fails.
void clearCut();

// Moves every cut item into `into`; returns the items now there. Throws Actions::Failure
// "有文件没移过去：…" after trying every item. The cut list is always gone afterwards.
std::vector<std::filesystem::path> paste(const std::filesystem::path& into);

}  // namespace Actions
