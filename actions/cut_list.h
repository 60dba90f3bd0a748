#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/progress.h"

namespace Actions {

// The one limit of the cut list: a cut writes at most this many bytes, and a list file larger
// than this is not one of ours and is not read.
constexpr std::size_t cutListLimit = 64 << 20;

// Replaces the cut list (cut.json) with `urls`, each path once, and returns how many it holds.
// Throws Actions::Failure when the list cannot be saved, or would pass cutListLimit, which a
// paste could not read (the older list is then dropped, so a later paste never moves what an
// earlier cut named), and when the root folder "/" is asked to be cut.
std::size_t setCut(const std::vector<std::filesystem::path>& urls);

// The stored items that still exist, in stored order. Never fails.
std::vector<std::filesystem::path> cutItems();

// The absolute paths a cut list file names, as stored, without asking whether they exist.
// Empty when the file is missing or not a usable list. Never fails.
std::vector<std::string> storedCutPaths(const std::filesystem::path& file);

// Removes the cut list. Never fails.
void clearCut();

// A paste takes the list away as ".cut.json-PID-N.pasting" in the storage folder. The process
// that made a claim of that name, when `name` is one.
std::optional<pid_t> claimingProcess(std::string_view name);

// Whether the process of a claim is gone, so that the next paste puts its list back.
bool claimAbandoned(pid_t pid);

// Moves every cut item into `into`; returns the items now there. Throws Actions::Failure
// "有文件没移过去：…" after trying every item. The cut list is gone afterwards. A paste
// interrupted earlier (its process gone) first gets its list put back and its unfinished
// hidden copy removed. `progress`, when given, hears of each item and is asked between items
// whether the user stopped the paste: then the items not reached stay where they are, and stay
// cut, unless a newer cut has replaced the list meanwhile.
std::vector<std::filesystem::path> paste(const std::filesystem::path& into, Platform::Progress* progress = nullptr);

}  // namespace Actions
