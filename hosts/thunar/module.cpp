// The entry points through which Thunar loads the plugin (it opens the shared object, calls
// thunar_extension_initialize with its ThunarxProviderPlugin, asks thunar_extension_list_types
// for the types and makes one object of each) and the menu provider it finds among them.
// Thunar asks for the menu on every right-click, so there is nothing to watch.

#include "hosts/common/menu_source.h"
#include "hosts/common/run_command.h"
#include "hosts/thunar/thunar_items.h"

namespace {

GList* fileItems(ThunarxMenuProvider* provider, GtkWidget*, GList* files) {
  ThunarHost::ThunarItems adapter;
  return Hosts::selectionMenu(provider, files, thunarx_file_info_get_uri, adapter, nullptr);
}

GList* folderItems(ThunarxMenuProvider* provider, GtkWidget*, ThunarxFileInfo* folder) {
  ThunarHost::ThunarItems adapter;
  return Hosts::folderMenu(provider, folder, thunarx_file_info_get_uri, adapter, nullptr);
}

void initInterface(gpointer iface, gpointer) {
  auto* provider = static_cast<ThunarxMenuProviderIface*>(iface);
  provider->get_file_menu_items = fileItems;
  provider->get_folder_menu_items = folderItems;
}

GType types[1];

}  // namespace

extern "C" {

G_MODULE_EXPORT void thunar_extension_initialize(ThunarxProviderPlugin* plugin) {
  if (const gchar* mismatch = thunarx_check_version(THUNARX_MAJOR_VERSION, THUNARX_MINOR_VERSION, THUNARX_MICRO_VERSION)) {
    g_message("Tandrel: not loaded: %s", mismatch);
    return;
  }
  // Thunar unloads plugins it has not used for a while; the extension and its log are
  // process-wide state that must not be torn down and made again behind its back.
  thunarx_provider_plugin_set_resident(plugin, TRUE);
  Hosts::setHost("thunar");
  static const GInterfaceInfo menuProvider = {initInterface, nullptr, nullptr};
  types[0] = thunarx_provider_plugin_register_type(plugin, G_TYPE_OBJECT, "TandrelThunarMenuProvider",
                                                   &Hosts::providerTypeInfo(), GTypeFlags(0));
  thunarx_provider_plugin_add_interface(plugin, types[0], THUNARX_TYPE_MENU_PROVIDER, &menuProvider);
}

G_MODULE_EXPORT void thunar_extension_shutdown(void) { Hosts::shutDown(); }

G_MODULE_EXPORT void thunar_extension_list_types(const GType** list, gint* count) {
  *list = types;
  *count = types[0] == 0 ? 0 : 1;
}

}  // extern "C"
