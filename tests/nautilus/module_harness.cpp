/*
 * Loads an extension module through GLib's type-module machinery and supplies the file objects
 * that a file manager would pass to it. loadMenuProvider prepares a HarnessModule, whose load hook
 * opens the shared object, resolves three entry points and runs the initializer; the types can be
 * listed and instantiated only after that. File infos are small GObjects around a GFile and answer
 * the interface's questions from it, while FileList owns a list of them. In the other direction
 * MenuItems takes over the returned list and copies it at once into a tree of nodes, which find
 * and outline then read.
 */
#include "module_harness.h"

#include <gmodule.h>

#include <stdexcept>

// The GTypeModule through which the module registers its types, as Nautilus's own does:
// loading opens the shared object and calls its initialize function.
struct HarnessModule {
  // Must stay the first member: GObject treats a pointer to this struct as a pointer to its
  // parent, and the casts below rely on that.
  GTypeModule parent;
  // Has to be set before g_type_module_use, since the load hook opens this path.
  char* path;
  GModule* library;
  void (*initialize)(GTypeModule*);
  void (*shutdown)();
  void (*listTypes)(const GType**, int*);
  // Set when loading fails and put into the exception by loadMenuProvider; null otherwise, because
  // GObject zero-fills new instances.
  char* error;
};
struct HarnessModuleClass {
  GTypeModuleClass parent;
};
// Generates harness_module_get_type and expects the class_init and init functions below under
// exactly these names.
G_DEFINE_TYPE(HarnessModule, harness_module, G_TYPE_TYPE_MODULE)

static gboolean harness_module_load(GTypeModule* module) {
  auto* self = reinterpret_cast<HarnessModule*>(module);
  // Lazy binding resolves functions at their first call; local binding keeps the module's symbols
  // from being used to resolve those of libraries loaded later.
  self->library = g_module_open(self->path, GModuleFlags(G_MODULE_BIND_LAZY | G_MODULE_BIND_LOCAL));
  if (self->library == nullptr) {
    self->error = g_strdup(g_module_error());
    return FALSE;
  }
  // The chain stops at the first symbol that is missing, so g_module_error describes that one.
  if (!g_module_symbol(self->library, "nautilus_module_initialize", reinterpret_cast<gpointer*>(&self->initialize)) ||
      !g_module_symbol(self->library, "nautilus_module_shutdown", reinterpret_cast<gpointer*>(&self->shutdown)) ||
      !g_module_symbol(self->library, "nautilus_module_list_types", reinterpret_cast<gpointer*>(&self->listTypes))) {
    // Copied before the close, because the text belongs to GModule and its next call may replace
    // it.
    self->error = g_strdup(g_module_error());
    g_module_close(self->library);
    return FALSE;
  }
  // The initializer receives the type module because dynamic types are registered against it. This
  // runs inside g_type_module_use, so the types exist when that call returns.
  self->initialize(module);
  return TRUE;
}

// Counterpart of load, for when the use count falls back to zero. shutdown has to run before the
// close, as its code lives in the library.
static void harness_module_unload(GTypeModule* module) {
  auto* self = reinterpret_cast<HarnessModule*>(module);
  self->shutdown();
  g_module_close(self->library);
}

static void harness_module_class_init(HarnessModuleClass* klass) {
  G_TYPE_MODULE_CLASS(klass)->load = harness_module_load;
  G_TYPE_MODULE_CLASS(klass)->unload = harness_module_unload;
}

static void harness_module_init(HarnessModule*) {}

// A file as the file manager describes it to extensions, for any location.
struct StandInFileInfo {
  GObject parent;
  // A strong reference, taken in fileInfo and dropped in finalize.
  GFile* location;
};
struct StandInFileInfoClass {
  GObjectClass parent;
};
// Declared ahead because the type macro below refers to it.
static void stand_in_file_info_interface_init(NautilusFileInfoInterface* iface);
G_DEFINE_TYPE_WITH_CODE(StandInFileInfo, stand_in_file_info, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(NAUTILUS_TYPE_FILE_INFO, stand_in_file_info_interface_init))

static GFile* locationOf(NautilusFileInfo* info) { return reinterpret_cast<StandInFileInfo*>(info)->location; }

static void stand_in_file_info_interface_init(NautilusFileInfoInterface* iface) {
  iface->is_gone = [](NautilusFileInfo*) -> gboolean { return FALSE; };
  iface->get_name = [](NautilusFileInfo* info) { return g_file_get_basename(locationOf(info)); };
  iface->get_uri = [](NautilusFileInfo* info) { return g_file_get_uri(locationOf(info)); };
  iface->get_uri_scheme = [](NautilusFileInfo* info) { return g_file_get_uri_scheme(locationOf(info)); };
  iface->get_location = [](NautilusFileInfo* info) { return G_FILE(g_object_ref(locationOf(info))); };
  iface->get_parent_location = [](NautilusFileInfo* info) { return g_file_get_parent(locationOf(info)); };
  iface->get_parent_uri = [](NautilusFileInfo* info) -> char* {
    GFile* parent = g_file_get_parent(locationOf(info));
    if (parent == nullptr) return g_strdup("");
    char* uri = g_file_get_uri(parent);
    g_object_unref(parent);
    return uri;
  };
  iface->get_file_type = [](NautilusFileInfo* info) {
    return g_file_query_file_type(locationOf(info), G_FILE_QUERY_INFO_NONE, nullptr);
  };
  // Asks the file system at each call. A location that can't be queried has an unknown type and
  // therefore counts as no directory.
  iface->is_directory = [](NautilusFileInfo* info) -> gboolean {
    return g_file_query_file_type(locationOf(info), G_FILE_QUERY_INFO_NONE, nullptr) == G_FILE_TYPE_DIRECTORY;
  };
}

static void stand_in_file_info_finalize(GObject* object) {
  g_clear_object(&reinterpret_cast<StandInFileInfo*>(object)->location);
  // Chaining up comes last, since the parent's finalize ends the object.
  G_OBJECT_CLASS(stand_in_file_info_parent_class)->finalize(object);
}

static void stand_in_file_info_class_init(StandInFileInfoClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = stand_in_file_info_finalize;
}

static void stand_in_file_info_init(StandInFileInfo*) {}

namespace NautilusHarness {

NautilusMenuProvider* loadMenuProvider(const std::filesystem::path& module) {
  auto* loader = static_cast<HarnessModule*>(g_object_new(harness_module_get_type(), nullptr));
  loader->path = g_strdup(module.c_str());
  g_type_module_set_name(G_TYPE_MODULE(loader), module.c_str());
  // The load hook runs inside this call. No matching unuse follows, which is what keeps the
  // module's code mapped while its objects are in use.
  if (!g_type_module_use(G_TYPE_MODULE(loader)))
    throw std::runtime_error("cannot load " + module.string() + ": " + (loader->error ? loader->error : ""));

  const GType* types = nullptr;
  int count = 0;
  loader->listTypes(&types, &count);
  NautilusMenuProvider* provider = nullptr;
  for (int i = 0; i < count; ++i) {
    GObject* object = G_OBJECT(g_object_new(types[i], nullptr));
    // The first provider is kept and its reference passes to the caller; objects of other types,
    // and further providers, are released at once.
    if (NAUTILUS_IS_MENU_PROVIDER(object) && provider == nullptr)
      provider = NAUTILUS_MENU_PROVIDER(object);
    else
      g_object_unref(object);
  }
  if (provider == nullptr) throw std::runtime_error("no menu provider in " + module.string());
  return provider;
}

NautilusFileInfo* fileInfo(GFile* location) {
  auto* info = static_cast<StandInFileInfo*>(g_object_new(stand_in_file_info_get_type(), nullptr));
  // Takes its own reference, so callers drop theirs right after, as the two functions below do.
  info->location = G_FILE(g_object_ref(location));
  return NAUTILUS_FILE_INFO(info);
}

NautilusFileInfo* fileInfoForPath(const std::filesystem::path& path) {
  GFile* location = g_file_new_for_path(path.c_str());
  NautilusFileInfo* info = fileInfo(location);
  g_object_unref(location);
  return info;
}

NautilusFileInfo* fileInfoForUri(const std::string& uri) {
  GFile* location = g_file_new_for_uri(uri.c_str());
  NautilusFileInfo* info = fileInfo(location);
  g_object_unref(location);
  return info;
}

FileList::FileList(const std::vector<std::filesystem::path>& paths) {
  for (const auto& path : paths) list_ = g_list_append(list_, fileInfoForPath(path));
}

FileList::FileList(const std::vector<std::string>& uris) {
  for (const auto& uri : uris) list_ = g_list_append(list_, fileInfoForUri(uri));
}

FileList::~FileList() { nautilus_file_info_list_free(list_); }

namespace {

std::string stringProperty(NautilusMenuItem* item, const char* property) {
  // g_object_get hands out a copy of the string that must be freed; an unset property reads as
  // empty text.
  char* value = nullptr;
  g_object_get(item, property, &value, nullptr);
  std::string text = value ? value : "";
  g_free(value);
  return text;
}

// The text a GTK menu shows for a label with mnemonics.
std::string shown(const std::string& label) {
  std::string text;
  for (size_t i = 0; i < label.size(); ++i) {
    // Skips one underscore and takes the next character as it is, so "a__b_c" becomes "a_bc". An
    // underscore at the very end has nothing to mark and is kept.
    if (label[i] == '_' && i + 1 < label.size()) ++i;
    text += label[i];
  }
  return text;
}

std::vector<Node> nodesOf(GList* items) {
  std::vector<Node> nodes;
  for (GList* entry = items; entry != nullptr; entry = entry->next) {
    auto* item = NAUTILUS_MENU_ITEM(entry->data);
    // The item pointer is borrowed: a top-level item is held by the list, a nested one by its
    // parent's submenu.
    Node node{stringProperty(item, "name"), shown(stringProperty(item, "label")), item, {}};
    NautilusMenu* submenu = nullptr;
    // Reading an object property adds a reference, which is released below once the children are
    // read.
    g_object_get(item, "menu", &submenu, nullptr);
    if (submenu != nullptr) {
      // The submenu holds its items; the list is a copy with references of its own.
      GList* children = nautilus_menu_get_items(submenu);
      node.submenu = nodesOf(children);
      nautilus_menu_item_list_free(children);
      g_object_unref(submenu);
    }
    nodes.push_back(std::move(node));
  }
  return nodes;
}

void outlineInto(const std::vector<Node>& nodes, const std::string& indent, std::vector<std::string>& lines) {
  for (const auto& node : nodes) {
    lines.push_back(indent + node.label);
    outlineInto(node.submenu, indent + "  ", lines);
  }
}

}  // namespace

MenuItems::MenuItems(GList* items) : list_(items), nodes_(nodesOf(items)) {}

MenuItems::~MenuItems() {
  if (list_ != nullptr) nautilus_menu_item_list_free(list_);
}

NautilusMenuItem* MenuItems::find(const std::vector<std::string>& labels) const {
  // Points into nodes_ and steps down to the submenu of each match. Among equal labels on one
  // level the first wins, and an empty path gives nullptr.
  const std::vector<Node>* level = &nodes_;
  NautilusMenuItem* found = nullptr;
  for (const auto& label : labels) {
    found = nullptr;
    for (const auto& node : *level)
      if (node.label == label) {
        found = node.item;
        level = &node.submenu;
        break;
      }
    if (found == nullptr) throw std::runtime_error("no menu item " + label);
  }
  return found;
}

std::vector<std::string> outline(const std::vector<Node>& nodes) {
  std::vector<std::string> lines;
  outlineInto(nodes, "", lines);
  return lines;
}

}  // namespace NautilusHarness
