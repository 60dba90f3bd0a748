// Plays Caja towards the Caja module.
#include <libcaja-extension/caja-file-info.h>
#include <libcaja-extension/caja-menu-provider.h>

#include <stdexcept>

#include "host_module.h"

namespace HostModules {
namespace {

// A file as the file manager describes it to extensions.
GType fileInfoType() {
  // The static is set on the first call, so files and folders are built from one GType for the
  // whole process. The lambda has no captures, so it converts to a plain C callback, and it fills
  // in get_uri alone.
  static const GType type = standInFileInfoType(CAJA_TYPE_FILE_INFO, [](gpointer iface, gpointer) {
    static_cast<CajaFileInfoIface*>(iface)->get_uri = [](CajaFileInfo* info) { return standInUri(info); };
  });
  return type;
}

HostModule load() {
  HostModule host;
  host.name = "caja";
  host.library = MODULE_PATH;
  host.emitsItemsUpdated = true;
  host.showsIcons = true;
  host.groupsInSubmenus = true;
  // Reads host.library, so that field has to be set before this line.
  host.provider = menuProvider(loadTypeModule(host.library, "caja"), CAJA_TYPE_MENU_PROVIDER);
  auto* provider = CAJA_MENU_PROVIDER(host.provider);
  // Captures the bare pointer without taking a reference, so it is valid only while
  // host.provider's object lives.
  host.fileItems = [provider](const std::vector<std::string>& uris) {
    GList* files = standInList(fileInfoType(), uris);
    GList* items = caja_menu_provider_get_file_items(provider, nullptr, files);
    // Drops the references on the files along with the list, after the provider has answered; the
    // caller gets just the items.
    caja_file_info_list_free(files);
    return items;
  };
  host.folderItems = [provider](const std::string& uri) {
    CajaFileInfo* folder = static_cast<CajaFileInfo*>(standIn(fileInfoType(), uri));
    GList* items = caja_menu_provider_get_background_items(provider, nullptr, folder);
    g_object_unref(folder);
    return items;
  };
  host.menuItems = [](GObject* menu) { return caja_menu_get_items(CAJA_MENU(menu)); };
  host.freeItems = caja_menu_item_list_free;
  host.activate = [](GObject* item) { caja_menu_item_activate(CAJA_MENU_ITEM(item)); };
  host.bareItem = [] { return G_OBJECT(caja_menu_item_new("Tandrel-items-1-2", "完整路径", "", nullptr)); };
  return host;
}

}  // namespace

HostModule& hostModule() {
  // Loaded on first use and then shared, so every caller talks to the same provider object.
  static HostModule host = load();
  return host;
}

}  // namespace HostModules
