// Plays Thunar towards the Thunar plugin.
#include <thunarx/thunarx.h>

#include <filesystem>
#include <stdexcept>

#include "host_module.h"

// Thunar's own plugin loader, which libthunarx exports but does not declare in thunarx.h.
extern "C" {
typedef struct _ThunarxProviderModule ThunarxProviderModule;
ThunarxProviderModule* thunarx_provider_module_new(const gchar* filename);
void thunarx_provider_module_list_types(const ThunarxProviderModule* module, const GType** types, gint* n_types);
}

// A file as the file manager describes it to extensions, for any location.
struct StandInFileInfo {
  GObject parent;
  char* uri;
};
struct StandInFileInfoClass {
  GObjectClass parent;
};
static void stand_in_file_info_interface_init(ThunarxFileInfoIface* iface);
G_DEFINE_TYPE_WITH_CODE(StandInFileInfo, stand_in_file_info, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(THUNARX_TYPE_FILE_INFO, stand_in_file_info_interface_init))

static void stand_in_file_info_interface_init(ThunarxFileInfoIface* iface) {
  iface->get_uri = [](ThunarxFileInfo* info) { return g_strdup(reinterpret_cast<StandInFileInfo*>(info)->uri); };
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

ThunarxFileInfo* fileInfo(const std::string& uri) {
  auto* info = static_cast<StandInFileInfo*>(g_object_new(stand_in_file_info_get_type(), nullptr));
  info->uri = g_strdup(uri.c_str());
  return THUNARX_FILE_INFO(info);
}

HostModule load() {
  HostModule host;
  host.name = "thunar";
  host.library = MODULE_PATH;
  host.emitsItemsUpdated = false;
  host.showsIcons = true;
  // Thunar's own loader opens modules by a name relative to its plugin folder.
  const auto name = std::filesystem::relative(host.library, THUNARX_DIRECTORY);
  ThunarxProviderModule* module = thunarx_provider_module_new(name.c_str());
  if (!g_type_module_use(G_TYPE_MODULE(module))) throw std::runtime_error("cannot load " + name.string());
  const GType* types = nullptr;
  int count = 0;
  thunarx_provider_module_list_types(module, &types, &count);
  for (int i = 0; i < count; ++i) {
    GObject* object = G_OBJECT(g_object_new(types[i], nullptr));
    if (THUNARX_IS_MENU_PROVIDER(object) && host.provider == nullptr)
      host.provider = object;
    else
      g_object_unref(object);
  }
  if (host.provider == nullptr) throw std::runtime_error("no menu provider");
  auto* provider = THUNARX_MENU_PROVIDER(host.provider);
  host.fileItems = [provider](const std::vector<std::string>& uris) {
    GList* files = nullptr;
    for (const auto& uri : uris) files = g_list_append(files, fileInfo(uri));
    GList* items = THUNARX_MENU_PROVIDER_GET_IFACE(provider)->get_file_menu_items(provider, nullptr, files);
    thunarx_file_info_list_free(files);
    return items;
  };
  host.folderItems = [provider](const std::string& uri) {
    ThunarxFileInfo* folder = fileInfo(uri);
    GList* items = THUNARX_MENU_PROVIDER_GET_IFACE(provider)->get_folder_menu_items(provider, nullptr, folder);
    g_object_unref(folder);
    return items;
  };
  host.menuItems = [](GObject* menu) { return thunarx_menu_get_items(THUNARX_MENU(menu)); };
  host.freeItems = thunarx_menu_item_list_free;
  host.activate = [](GObject* item) { thunarx_menu_item_activate(THUNARX_MENU_ITEM(item)); };
  host.bareItem = [] { return G_OBJECT(thunarx_menu_item_new("Tandrel-items-1-2", "完整路径", "", nullptr)); };
  return host;
}

}  // namespace

HostModule& hostModule() {
  static HostModule host = load();
  host.bareItem = [] { return G_OBJECT(thunarx_menu_item_new("Tandrel-items-1-2", "完整路径", "", nullptr)); };
  return host;
}

}  // namespace HostModules
