#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Hosts {

// Which of the two menus a file manager asks for.
enum class MenuFor { selection, folder };

// What a menu is made for, and what a chosen item then works on.
struct Request {
  MenuFor menu = MenuFor::selection;
  std::filesystem::path target;                   // the folder the menu refers to
  std::vector<std::filesystem::path> selection;  // empty for the folder's menu
};

// The path of a file: URI on this machine; none for anything else (trash://, recent://, sftp://,
// remote folders that a FUSE bridge happens to give a path, file://otherhost/…).
std::optional<std::filesystem::path> localPath(std::string_view uri);

// The menu for selected items, whose target is the folder of the first; none when the list is
// empty or any item is not local.
std::optional<Request> selectionRequest(const std::vector<std::string>& uris);

// The menu of the folder a window shows; none when it is not local.
std::optional<Request> folderRequest(std::string_view uri);

}  // namespace Hosts
