// Plays Nemo towards the Nemo module.
#include <libnemo-extension/nemo-file-info.h>
#include <libnemo-extension/nemo-menu-provider.h>

#include <stdexcept>

#include "host_module.h"

namespace HostModules {
namespace {

// A file as the file manager describes it to extensions.
GType fileInfoType() {
  // One registration per process, as a GType name can't be registered twice. The callback sets
  // get_uri, the one interface method supplied here.
  static const GType type = standInFileInfoType(NEMO_TYPE_FILE_INFO, [](gpointer iface, gpointer) {
    static_cast<NemoFileInfoInterface*>(iface)->get_uri = [](NemoFileInfo* info) { return standInUri(info); };
  });
  return type;
}

HostModule load() {
  HostModule host;
  host.name = "nemo";
  host.library = MODULE_PATH;
  host.emitsItemsUpdated = true;
  // Icons and separators are switched on for this host, while the Nautilus counterpart leaves both
  // flags as they are.
  host.showsIcons = true;
  host.showsSeparators = true;
  host.provider = menuProvider(loadTypeModule(host.library, "nemo"), NEMO_TYPE_MENU_PROVIDER);
  auto* provider = NEMO_MENU_PROVIDER(host.provider);
  host.fileItems = [provider](const std::vector<std::string>& uris) {
    GList* files = standInList(fileInfoType(), uris);
    // Nemo's provider calls take a window before the files. There is none in this process, so the
    // module has to cope with null here and in the folder call below.
    GList* items = nemo_menu_provider_get_file_items(provider, nullptr, files);
    nemo_file_info_list_free(files);
    return items;
  };
  host.folderItems = [provider](const std::string& uri) {
    // Released right after the call, so the caller is left with just the items to free.
    NemoFileInfo* folder = static_cast<NemoFileInfo*>(standIn(fileInfoType(), uri));
    GList* items = nemo_menu_provider_get_background_items(provider, nullptr, folder);
    g_object_unref(folder);
    return items;
  };
  host.menuItems = [](GObject* menu) { return nemo_menu_get_items(NEMO_MENU(menu)); };
  host.freeItems = nemo_menu_item_list_free;
  host.activate = [](GObject* item) { nemo_menu_item_activate(NEMO_MENU_ITEM(item)); };
  // Made without the provider, under a name in the module's own pattern. The tip is an empty
  // string here, not null.
  host.bareItem = [] { return G_OBJECT(nemo_menu_item_new("Tandrel-items-1-2", "完整路径", "", nullptr)); };
  return host;
}

}  // namespace

HostModule& hostModule() {
  // Loaded on first use and then shared by all callers in the process.
  static HostModule host = load();
  return host;
}

}  // namespace HostModules
