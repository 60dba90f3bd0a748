#include "platform/linux/entry_folders.h"

#include <optional>

#include "platform/file_io.h"
#include "platform/linux/entry_program.h"

namespace Platform::Linux {
namespace {

// The MimeType value of the main group, as written; the last one where it is repeated, as GLib
// reads it.
std::optional<std::string_view> mimeTypes(std::string_view text) {
  std::optional<std::string_view> types;
  for (const auto& [key, value] : mainGroupValues(text))
    if (key == "MimeType") types = value;
  return types;
}

// A list value's elements are separated by ";"; "\;" is a semicolon inside an element.
bool listHas(std::string_view list, std::string_view wanted) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= list.size(); ++i) {
    if (i < list.size() && list[i] == '\\') {
      ++i;
      continue;
    }
    if (i == list.size() || list[i] == ';') {
      if (list.substr(start, i - start) == wanted) return true;
      start = i + 1;
    }
  }
  return false;
}

}  // namespace

bool namesFolderEditor(std::string_view program) {
  const std::size_t slash = program.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? program : program.substr(slash + 1);
  for (std::string_view editor : knownFolderEditors)
    if (name == editor) return true;
  return false;
}

bool entryOpensFolders(std::string_view text) {
  if (const auto types = mimeTypes(text); types && listHas(*types, "inode/directory")) return true;
  const EntryProgram entry = entryProgram(text);
  return entry.program && namesFolderEditor(*entry.program);
}

bool opensFolders(const std::string& application) {
  if (!application.ends_with(".desktop")) return namesFolderEditor(application);
  const auto whole = Platform::FileIO::readWhole(application, maxDesktopEntryBytes);
  return whole.ok() && entryOpensFolders(whole.bytes);
}

}  // namespace Platform::Linux
