#pragma once

#include <nautilus-extension.h>

#include <filesystem>
#include <string>
#include <vector>

// Plays Nautilus's part towards the menu-provider module: loads it as the file manager does and
// hands it stand-ins for the file manager's file objects.
namespace NautilusHarness {

// Opens the module with GModule through a GTypeModule, calls nautilus_module_initialize and
// nautilus_module_list_types, makes one object of each listed type and returns the one that is
// a menu provider. The module stays loaded for the life of the process, as in Nautilus.
NautilusMenuProvider* loadMenuProvider(const std::filesystem::path& module);

// A NautilusFileInfo for any location: a local path or a URI such as "trash:///a.txt".
NautilusFileInfo* fileInfo(GFile* location);
NautilusFileInfo* fileInfoForPath(const std::filesystem::path& path);
NautilusFileInfo* fileInfoForUri(const std::string& uri);

// A list of file infos, as get_file_items receives it; frees the infos and the list.
class FileList {
 public:
  explicit FileList(const std::vector<std::filesystem::path>& paths);
  explicit FileList(const std::vector<std::string>& uris);
  ~FileList();
  FileList(const FileList&) = delete;
  FileList& operator=(const FileList&) = delete;
  GList* get() const { return list_; }

 private:
  GList* list_ = nullptr;
};

// One menu item as Nautilus reads it back: its name, label and submenu. `item` stays valid
// while the MenuItems that made it lives.
struct Node {
  std::string name;
  std::string label;  // as GNOME Files shows it: "__" shows as "_", a single "_" marks a mnemonic
  NautilusMenuItem* item = nullptr;
  std::vector<Node> submenu;
};

// Owns the list a menu provider returned.
class MenuItems {
 public:
  explicit MenuItems(GList* items);
  ~MenuItems();
  MenuItems(const MenuItems&) = delete;
  MenuItems& operator=(const MenuItems&) = delete;

  bool empty() const { return list_ == nullptr; }
  const std::vector<Node>& nodes() const { return nodes_; }
  // The item at a path of labels such as {"拷贝路径", "完整路径"}; throws when missing.
  NautilusMenuItem* find(const std::vector<std::string>& labels) const;

 private:
  GList* list_;
  std::vector<Node> nodes_;
};

// The labels, depth first, each indented by two spaces per level: a tree in comparable form.
std::vector<std::string> outline(const std::vector<Node>& nodes);

}  // namespace NautilusHarness
