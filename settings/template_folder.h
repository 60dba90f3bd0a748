#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The template folder as the window edits it. Each operation throws Actions::Failure with the
// message to show.
namespace Settings::TemplateFolder {

// The templates in menu order.
std::vector<std::filesystem::path> list();

// Copies a file or folder in under its own name, or the next free one; returns where it landed.
std::filesystem::path add(const std::filesystem::path& source);

// Moves a template to the trash, never deleting it outright.
void remove(const std::filesystem::path& entry);

// Gives a template another name, never replacing another template; returns its new path.
std::filesystem::path rename(const std::filesystem::path& entry, const std::string& name);

// The desktop's own templates folder (XDG_TEMPLATES_DIR, else ~/Templates), which other file
// managers' New Document menus use, when it exists and has something to copy; nullopt otherwise.
std::optional<std::filesystem::path> desktopFolder();

// Copies every visible entry of desktopFolder() whose name is not yet among the templates;
// returns the copies.
std::vector<std::filesystem::path> copyFromDesktop();

}  // namespace Settings::TemplateFolder
