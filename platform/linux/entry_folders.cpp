#include "platform/linux/entry_folders.h"

#include <optional>

#include "platform/file_io.h"
#include "platform/linux/entry_program.h"

namespace Platform::Linux {
namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// The MimeType value of the main group, as written.
std::optional<std::string_view> mimeTypes(std::string_view text) {
  bool inMainGroup = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = trimmed(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      inMainGroup = line == "[Desktop Entry]";
      continue;
    }
    const std::size_t equals = line.find('=');
    if (!inMainGroup || equals == std::string_view::npos) continue;
    if (trimmed(line.substr(0, equals)) == "MimeType") return trimmed(line.substr(equals + 1));
  }
  return std::nullopt;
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
