// Plays Caja towards the Caja module.
#include <libcaja-extension/caja-file-info.h>
#include <libcaja-extension/caja-menu-provider.h>

#include <stdexcept>

#include "host_module.h"

// A file as the file manager describes it to extensions, for any location.
struct StandInFileInfo {
  GObject parent;
  char* uri;
};
struct StandInFileInfoClass {
  GObjectClass parent;
};
static void stand_in_file_info_interface_init(CajaFileInfoIface* iface);
G_DEFINE_TYPE_WITH_CODE(StandInFileInfo, stand_in_file_info, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(CAJA_TYPE_FILE_INFO, stand_in_file_info_interface_init))

static void stand_in_file_info_interface_init(CajaFileInfoIface* iface) {
  iface->get_uri = [](CajaFileInfo* info) { return g_strdup(reinterpret_cast<StandInFileInfo*>(info)->uri); };
}
static void stand_in_file_info_finalize(GObject* object) {
  g_free(reinterpret_cast<StandInFileInfo*>(object)->uri);
  G_OBJECT_CLASS(stand_in_file_info_parent_class)->finalize(object);
}
static void stand_in_file_info_class_init(StandInFileInfoClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = stand_in_file_info_finalize;
}
static void stand_in_file_info_init(StandInFileInfo*) {}

namespace HostModules {
namespace {

CajaFileInfo* fileInfo(const std::string& uri) {
  auto* info = static_cast<StandInFileInfo*>(g_object_new(stand_in_file_info_get_type(), nullptr));
  info->uri = g_strdup(uri.c_str());
  return CAJA_FILE_INFO(info);
}

HostModule load() {
  HostModule host;
  host.name = "caja";
  host.library = MODULE_PATH;
  host.emitsItemsUpdated = true;
  host.showsIcons = true;
  for (GObject* object : loadTypeModule(host.library, "caja"))
    if (CAJA_IS_MENU_PROVIDER(object) && host.provider == nullptr)
      host.provider = object;
    else
      g_object_unref(object);
  if (host.provider == nullptr) throw std::runtime_error("no menu provider");
  auto* provider = CAJA_MENU_PROVIDER(host.provider);
  host.fileItems = [provider](const std::vector<std::string>& uris) {
    GList* files = nullptr;
    for (const auto& uri : uris) files = g_list_append(files, fileInfo(uri));
    GList* items = caja_menu_provider_get_file_items(provider, nullptr, files);
    caja_file_info_list_free(files);
    return items;
  };
  host.folderItems = [provider](const std::string& uri) {
    CajaFileInfo* folder = fileInfo(uri);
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
  static HostModule host = load();
  host.bareItem = [] { return G_OBJECT(caja_menu_item_new("Tandrel-items-1-2", "完整路径", "", nullptr)); };
  return host;
}

}  // namespace HostModules
