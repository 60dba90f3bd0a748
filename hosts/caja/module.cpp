// The entry points through which Caja loads the module (it opens the shared object, calls
// caja_module_initialize with a GTypeModule, asks caja_module_list_types for the types and makes
// one object of each) and the menu provider it finds among them.

#include <libcaja-extension/caja-configurable.h>
#include <libcaja-extension/caja-extension-types.h>
#include <libcaja-extension/caja-file-info.h>
#include <libcaja-extension/caja-menu-provider.h>

#include "hosts/common/menu_source.h"
#include "hosts/common/run_command.h"
#include "hosts/caja/caja_items.h"

namespace {

void itemsUpdated(gpointer provider) { caja_menu_provider_emit_items_updated_signal(CAJA_MENU_PROVIDER(provider)); }

// The items menu: the selection, in the folder that holds the first selected item.
GList* fileItems(CajaMenuProvider* provider, GtkWidget*, GList* files) {
  CajaHost::CajaItems adapter;
  return Hosts::selectionMenu(provider, files, caja_file_info_get_uri, adapter, itemsUpdated);
}

// The folder's menu, for a click on the empty space of a window.
GList* backgroundItems(CajaMenuProvider* provider, GtkWidget*, CajaFileInfo* folder) {
  CajaHost::CajaItems adapter;
  return Hosts::folderMenu(provider, folder, caja_file_info_get_uri, adapter, itemsUpdated);
}

void initInterface(gpointer iface, gpointer) {
  auto* provider = static_cast<CajaMenuProviderIface*>(iface);
  provider->get_file_items = fileItems;
  provider->get_background_items = backgroundItems;
}

// Preferences › Extensions › Configure.
void initConfigurable(gpointer iface, gpointer) {
  static_cast<CajaConfigurableIface*>(iface)->run_config = [](CajaConfigurable*) { Hosts::openSettings(); };
}

GType types[1];

}  // namespace

extern "C" {

G_MODULE_EXPORT void caja_module_initialize(GTypeModule* module) {
  Hosts::setHost("caja");
  static const GInterfaceInfo menuProvider = {initInterface, nullptr, nullptr};
  types[0] = g_type_module_register_type(module, G_TYPE_OBJECT, "TandrelCajaMenuProvider", &Hosts::providerTypeInfo(),
                                         GTypeFlags(0));
  g_type_module_add_interface(module, types[0], CAJA_TYPE_MENU_PROVIDER, &menuProvider);
  static const GInterfaceInfo configurable = {initConfigurable, nullptr, nullptr};
  g_type_module_add_interface(module, types[0], CAJA_TYPE_CONFIGURABLE, &configurable);
}

G_MODULE_EXPORT void caja_module_shutdown(void) {
  Hosts::shutDown();
}

G_MODULE_EXPORT void caja_module_list_types(const GType** list, int* count) {
  *list = types;
  *count = G_N_ELEMENTS(types);
}

}  // extern "C"
