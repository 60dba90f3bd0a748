#pragma once

#include <string>

namespace Platform {

// Whether an application the settings name opens a folder it is given. On Linux a desktop entry
// does when its MimeType has inode/directory or it runs an editor known to open folders
// (Platform::Linux::knownFolderEditors); an executable when it is one of those editors.
bool applicationOpensFolders(const std::string& path);

}  // namespace Platform
