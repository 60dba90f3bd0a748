// Plays Thunar towards the Thunar plugin.
#include <thunarx/thunarx.h>

#include <filesystem>
#include <stdexcept>

#include "host_module.h"

// Thunar's own plugin loader, which libthunarx exports but does not declare in thunarx.h.
extern "C" {
// The type stays opaque and is handled by pointer only. No header checks these declarations, so
// they must match the library's own.
typedef struct _ThunarxProviderModule ThunarxProviderModule;
ThunarxProviderModule* thunarx_provider_module_new(const gchar* filename);
void thunarx_provider_module_list_types(const ThunarxProviderModule* module, const GType** types, gint* n_types);
}

namespace HostModules {
namespace {

// A file as the file manager describes it to extensions.
GType fileInfoType() {
  static const GType type = standInFileInfoType(THUNARX_TYPE_FILE_INFO, [](gpointer iface, gpointer) {
    static_cast<ThunarxFileInfoIface*>(iface)->get_uri = [](ThunarxFileInfo* info) { return standInUri(info); };
  });
  return type;
}

HostModule load() {
  HostModule host;
  host.name = "thunar";
  host.library = MODULE_PATH;
  host.emitsItemsUpdated = false;
  host.showsIcons = true;
  host.groupsInSubmenus = true;
  // Thunar's own loader opens modules by a name relative to its plugin folder.
  const auto name = std::filesystem::relative(host.library, THUNARX_DIRECTORY);
  ThunarxProviderModule* module = thunarx_provider_module_new(name.c_str());
  // Using the module loads it and lets it register its types, so this must come before they are
  // listed. No matching unuse follows, so the module stays loaded for the provider.
  if (!g_type_module_use(G_TYPE_MODULE(module))) throw std::runtime_error("cannot load " + name.string());
  const GType* types = nullptr;
  int count = 0;
  thunarx_provider_module_list_types(module, &types, &count);
  std::vector<GObject*> objects;
  // Makes one object of each listed type, from which menuProvider gets the one to use by its
  // interface.
  for (int i = 0; i < count; ++i) objects.push_back(G_OBJECT(g_object_new(types[i], nullptr)));
  host.provider = menuProvider(objects, THUNARX_TYPE_MENU_PROVIDER);
  auto* provider = THUNARX_MENU_PROVIDER(host.provider);
  // The lambdas capture a plain pointer and take no reference, so they depend on host.provider
  // staying alive.
  host.fileItems = [provider](const std::vector<std::string>& uris) {
    GList* files = standInList(fileInfoType(), uris);
    // Calls the plugin through its interface table, without a window. The files are released right
    // after, so the items need their own references to what they keep.
    GList* items = THUNARX_MENU_PROVIDER_GET_IFACE(provider)->get_file_menu_items(provider, nullptr, files);
    thunarx_file_info_list_free(files);
    return items;
  };
  host.folderItems = [provider](const std::string& uri) {
    ThunarxFileInfo* folder = static_cast<ThunarxFileInfo*>(standIn(fileInfoType(), uri));
    GList* items = THUNARX_MENU_PROVIDER_GET_IFACE(provider)->get_folder_menu_items(provider, nullptr, folder);
    g_object_unref(folder);
    return items;
  };
  host.menuItems = [](GObject* menu) { return thunarx_menu_get_items(THUNARX_MENU(menu)); };
  host.freeItems = thunarx_menu_item_list_free;
  host.activate = [](GObject* item) { thunarx_menu_item_activate(THUNARX_MENU_ITEM(item)); };
  // The arguments are name, label, tooltip and icon: this item has an empty tooltip and no icon.
  host.bareItem = [] { return G_OBJECT(thunarx_menu_item_new("Tandrel-items-1-2", "完整路径", "", nullptr)); };
  return host;
}

}  // namespace

HostModule& hostModule() {
  // Loading happens on the first call. If load throws, the static stays uninitialised and the next
  // call tries again.
  static HostModule host = load();
  return host;
}

}  // namespace HostModules
