#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "extension/menu.h"
#include "storage/config.h"

// The menu in two steps: readMenuInputs gathers what a menu is made of from the disk, and
// buildMenu turns that into the menu without touching anything, so that a host, a test or a
// benchmark can build one from inputs it holds.
namespace MenuBuilder {

struct Editor {
  std::string application;  // the path that openWith: starts
  std::string name;         // as the desktop shows it
};

struct Inputs {
  MenuKind kind = MenuKind::container;
  Config config;
  std::vector<std::filesystem::path> selection;  // the items menu's selection; empty otherwise
  std::vector<std::filesystem::path> templates;  // in menu order
  std::vector<Editor> editors;                   // installed ones, in configured order
  bool terminalOffered = false;
  bool ombrixInstalled = false;
  std::size_t cutCount = 0;
};

// Names an application as the desktop shows it.
using DisplayName = std::function<std::string(const std::string& application)>;

// Reads only what the configuration shows: a hidden section costs nothing.
Inputs readMenuInputs(MenuKind kind, std::vector<std::filesystem::path> selection, const DisplayName& displayName);

// None when the menu would have no entry at all.
std::optional<Menu> buildMenu(const Inputs& inputs);

}  // namespace MenuBuilder
