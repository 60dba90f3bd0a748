// The entry points through which Nemo loads the module (it opens the shared object, calls
// nemo_module_initialize with a GTypeModule, asks nemo_module_list_types for the types and makes
// one object of each) and the menu provider it finds among them.

#include <libnemo-extension/nemo-extension-types.h>
#include <libnemo-extension/nemo-file-info.h>
#include <libnemo-extension/nemo-menu-provider.h>

#include "hosts/common/menu_source.h"
#include "hosts/common/run_command.h"
#include "hosts/nemo/nemo_items.h"

namespace {

void itemsUpdated(gpointer provider) { nemo_menu_provider_emit_items_updated_signal(NEMO_MENU_PROVIDER(provider)); }

// The items menu: the selection, in the folder that holds the first selected item.
GList* fileItems(NemoMenuProvider* provider, GtkWidget*, GList* files) {
  NemoHost::NemoItems adapter;
  return Hosts::selectionMenu(provider, files, nemo_file_info_get_uri, adapter, itemsUpdated);
}

// The folder's menu, for a click on the empty space of a window.
GList* backgroundItems(NemoMenuProvider* provider, GtkWidget*, NemoFileInfo* folder) {
  NemoHost::NemoItems adapter;
  return Hosts::folderMenu(provider, folder, nemo_file_info_get_uri, adapter, itemsUpdated);
}

void initInterface(gpointer iface, gpointer) {
  auto* provider = static_cast<NemoMenuProviderIface*>(iface);
  provider->get_file_items = fileItems;
  provider->get_background_items = backgroundItems;
}

GType types[1];

}  // namespace

extern "C" {

G_MODULE_EXPORT void nemo_module_initialize(GTypeModule* module) {
  Hosts::setHost("nemo");
  static const GInterfaceInfo menuProvider = {initInterface, nullptr, nullptr};
  types[0] = g_type_module_register_type(module, G_TYPE_OBJECT, "TandrelNemoMenuProvider", &Hosts::providerTypeInfo(),
                                         GTypeFlags(0));
  g_type_module_add_interface(module, types[0], NEMO_TYPE_MENU_PROVIDER, &menuProvider);
}

G_MODULE_EXPORT void nemo_module_shutdown(void) {
  Hosts::shutDown();
}

G_MODULE_EXPORT void nemo_module_list_types(const GType** list, int* count) {
  *list = types;
  *count = G_N_ELEMENTS(types);
}

}  // extern "C"
