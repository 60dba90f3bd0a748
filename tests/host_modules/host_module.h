#pragma once

#include <glib-object.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Plays a GTK file manager's part towards its built menu-provider module. Each host's folder
// defines hostModule(): it loads the module as that file manager does and hands it stand-ins for
// the file manager's file objects. The tests are the same for every host.
namespace HostModules {

struct HostModule {
  std::string name;               // "nautilus", "nemo", "caja", "thunar"
  std::filesystem::path library;  // the built module
  bool showsIcons = false;
  bool showsSeparators = false;
  bool groupsInSubmenus = false;  // without separators, titled groups are submenus
  bool emitsItemsUpdated = false;  // the provider has the "items-updated" signal
  GObject* provider = nullptr;
  // The provider's items menu for file infos of these URIs, and its folder menu.
  std::function<GList*(const std::vector<std::string>& uris)> fileItems;
  std::function<GList*(const std::string& uri)> folderItems;
  // The items of a submenu (a list with references of its own) and how to free such a list.
  std::function<GList*(GObject* menu)> menuItems;
  std::function<void(GList* items)> freeItems;
  std::function<void(GObject* item)> activate;
  // A bare menu item of the host with a name and a label and nothing else, the least any
  // extension of that host makes per entry.
  std::function<GObject*()> bareItem;
};

// The module under test, loaded once per process as its file manager does.
HostModule& hostModule();

// Opens a module with GModule through a GTypeModule, as Nautilus, Nemo and Caja do, calls
// <prefix>_module_initialize and <prefix>_module_list_types and makes one object of each type;
// returns those objects. The module stays loaded for the life of the process.
std::vector<GObject*> loadTypeModule(const std::filesystem::path& module, const std::string& prefix);

// Stand-ins for the file manager's file objects: GObjects holding a URI and implementing the
// host's file-info interface, whose get_uri `initInterface` points at standInUri. One type per
// process.
GType standInFileInfoType(GType fileInfoInterface, GInterfaceInitFunc initInterface);
char* standInUri(gpointer info);
// A list of stand-ins for the URIs, as the items menu receives it; a stand-in for one URI.
GList* standInList(GType type, const std::vector<std::string>& uris);
gpointer standIn(GType type, const std::string& uri);

// The first of the objects that implements the provider interface; the others are dropped.
GObject* menuProvider(const std::vector<GObject*>& objects, GType providerInterface);

// One menu item as the file manager reads it back.
struct Node {
  std::string name;
  std::string label;  // as GTK shows it: "__" shows as "_", a single "_" marks a mnemonic
  std::string icon;
  bool separator = false;
  GObject* item = nullptr;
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
  const Node& find(const std::vector<std::string>& labels) const;

 private:
  GList* list_;
  std::vector<Node> nodes_;
};

// The labels, depth first, each indented by two spaces per level, separators as "---": a tree in
// comparable form.
std::vector<std::string> outline(const std::vector<Node>& nodes);

}  // namespace HostModules
