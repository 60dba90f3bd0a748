// Plays GNOME Files towards the Nautilus module.
#include <nautilus-extension.h>

#include <stdexcept>

#include "host_module.h"

namespace HostModules {
namespace {

// A file as the file manager describes it to extensions.
GType fileInfoType() {
  // Registered on the first call and reused afterwards, because a GType name can be registered
  // only once. Of the interface's methods, the callback here fills in just get_uri.
  static const GType type = standInFileInfoType(NAUTILUS_TYPE_FILE_INFO, [](gpointer iface, gpointer) {
    static_cast<NautilusFileInfoInterface*>(iface)->get_uri = [](NautilusFileInfo* info) { return standInUri(info); };
  });
  return type;
}

HostModule load() {
  HostModule host;
  host.name = "nautilus";
  host.library = MODULE_PATH;
  host.emitsItemsUpdated = true;
  // The type module has to be loaded first, since the provider's type comes from it.
  host.provider = menuProvider(loadTypeModule(host.library, "nautilus"), NAUTILUS_TYPE_MENU_PROVIDER);
  auto* provider = NAUTILUS_MENU_PROVIDER(host.provider);
  host.fileItems = [provider](const std::vector<std::string>& uris) {
    GList* files = standInList(fileInfoType(), uris);
    GList* items = nautilus_menu_provider_get_file_items(provider, files);
    nautilus_file_info_list_free(files);
    return items;
  };
  host.folderItems = [provider](const std::string& uri) {
    NautilusFileInfo* folder = static_cast<NautilusFileInfo*>(standIn(fileInfoType(), uri));
    GList* items = nautilus_menu_provider_get_background_items(provider, folder);
    g_object_unref(folder);
    return items;
  };
  host.menuItems = [](GObject* menu) { return nautilus_menu_get_items(NAUTILUS_MENU(menu)); };
  host.freeItems = nautilus_menu_item_list_free;
  host.activate = [](GObject* item) { nautilus_menu_item_activate(NAUTILUS_MENU_ITEM(item)); };
  // An item built here and not by the provider, though its name follows the module's
  // "Tandrel-items-" pattern; it has neither tip nor icon.
  host.bareItem = [] { return G_OBJECT(nautilus_menu_item_new("Tandrel-items-1-2", "完整路径", nullptr, nullptr)); };
  return host;
}

}  // namespace

HostModule& hostModule() {
  // The first call loads the module; later calls return the same host, so state set on it is
  // shared.
  static HostModule host = load();
  return host;
}

}  // namespace HostModules
