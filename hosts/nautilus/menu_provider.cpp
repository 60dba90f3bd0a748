#include "hosts/nautilus/menu_provider.h"

#include <nautilus-extension.h>

#include "hosts/nautilus/nautilus_items.h"

namespace NautilusHost {
namespace {

void itemsUpdated(gpointer provider) { nautilus_menu_provider_emit_items_updated_signal(NAUTILUS_MENU_PROVIDER(provider)); }

// The items menu: the selection, in the folder that holds the first selected item.
GList* fileItems(NautilusMenuProvider* provider, GList* files) {
  NautilusItems adapter;
  return Hosts::selectionMenu(provider, files, nautilus_file_info_get_uri, adapter, itemsUpdated);
}

// The folder's menu, for a click on the empty space of a window.
GList* backgroundItems(NautilusMenuProvider* provider, NautilusFileInfo* folder) {
  NautilusItems adapter;
  return Hosts::folderMenu(provider, folder, nautilus_file_info_get_uri, adapter, itemsUpdated);
}

void initInterface(gpointer iface, gpointer) {
  auto* provider = static_cast<NautilusMenuProviderInterface*>(iface);
  provider->get_file_items = fileItems;
  provider->get_background_items = backgroundItems;
}

}  // namespace

GType registerMenuProvider(GTypeModule* module) {
  static const GInterfaceInfo menuProvider = {initInterface, nullptr, nullptr};
  const GType type =
      g_type_module_register_type(module, G_TYPE_OBJECT, "TandrelMenuProvider", &Hosts::providerTypeInfo(), GTypeFlags(0));
  g_type_module_add_interface(module, type, NAUTILUS_TYPE_MENU_PROVIDER, &menuProvider);
  return type;
}

}  // namespace NautilusHost
