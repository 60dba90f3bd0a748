#pragma once

#include <string>
#include <string_view>

namespace Platform::Linux {

// Editors that open a folder as a project although their entries may not list inode/directory,
// by the name of the program they run.
inline constexpr std::string_view knownFolderEditors[] = {
    "kate", "code", "code-insiders", "code-oss", "codium", "subl", "sublime_text"};

// Whether the program (a bare name or a path) is one of knownFolderEditors.
bool namesFolderEditor(std::string_view program);

// Whether a desktop entry's text says its application opens folders: inode/directory among its
// MimeType, or a program of knownFolderEditors. Only the [Desktop Entry] group is read, and the
// first of a repeated key counts, as for entryProgram.
bool entryOpensFolders(std::string_view text);

// entryOpensFolders() of the entry at `file`, read bounded; false when it does not read. Any
// other path is an executable, judged by namesFolderEditor.
bool opensFolders(const std::string& application);

}  // namespace Platform::Linux
