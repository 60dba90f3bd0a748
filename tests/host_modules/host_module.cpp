#include "host_module.h"

#include <gmodule.h>

#include <stdexcept>

// The GTypeModule through which a module registers its types, as the file managers' own do:
// loading opens the shared object and calls its initialize function.
struct HarnessModule {
  GTypeModule parent;
  char* path;
  char* prefix;
  GModule* library;
  void (*initialize)(GTypeModule*);
  void (*shutdown)();
  void (*listTypes)(const GType**, int*);
  // Set only when a load fails; loadTypeModule puts it into its exception.
  char* error;
};
struct HarnessModuleClass {
  GTypeModuleClass parent;
};
G_DEFINE_TYPE(HarnessModule, harness_module, G_TYPE_TYPE_MODULE)

static bool findSymbol(HarnessModule* self, const char* suffix, gpointer* symbol) {
  // With the prefix "nautilus", the suffix "_module_shutdown" looks up nautilus_module_shutdown.
  const std::string name = std::string(self->prefix) + suffix;
  return g_module_symbol(self->library, name.c_str(), symbol);
}

static gboolean harness_module_load(GTypeModule* module) {
  auto* self = reinterpret_cast<HarnessModule*>(module);
  self->library = g_module_open(self->path, GModuleFlags(G_MODULE_BIND_LAZY | G_MODULE_BIND_LOCAL));
  if (self->library == nullptr) {
    self->error = g_strdup(g_module_error());
    return FALSE;
  }
  if (!findSymbol(self, "_module_initialize", reinterpret_cast<gpointer*>(&self->initialize)) ||
      !findSymbol(self, "_module_shutdown", reinterpret_cast<gpointer*>(&self->shutdown)) ||
      !findSymbol(self, "_module_list_types", reinterpret_cast<gpointer*>(&self->listTypes))) {
    // The message is copied before the close, since GModule keeps one current error and further
    // calls replace it.
    self->error = g_strdup(g_module_error());
    g_module_close(self->library);
    return FALSE;
  }
  // The module registers its types against this GTypeModule, so they exist by the time
  // loadTypeModule lists them.
  self->initialize(module);
  return TRUE;
}

static void harness_module_unload(GTypeModule* module) {
  auto* self = reinterpret_cast<HarnessModule*>(module);
  // Shutdown is code inside the library, so it has to run before the close.
  self->shutdown();
  g_module_close(self->library);
}

static void harness_module_class_init(HarnessModuleClass* klass) {
  G_TYPE_MODULE_CLASS(klass)->load = harness_module_load;
  G_TYPE_MODULE_CLASS(klass)->unload = harness_module_unload;
}

// Nothing to set: GObject zeroes a new instance, so error stays null until a load fails.
static void harness_module_init(HarnessModule*) {}

namespace HostModules {

namespace {

struct StandInFileInfo {
  GObject parent;
  char* uri;
};

GObjectClass* standInParent = nullptr;

void finalizeStandIn(GObject* object) {
  g_free(reinterpret_cast<StandInFileInfo*>(object)->uri);
  standInParent->finalize(object);
}

}  // namespace

GType standInFileInfoType(GType fileInfoInterface, GInterfaceInitFunc initInterface) {
  const GType type = g_type_register_static_simple(
      G_TYPE_OBJECT, "TandrelStandInFileInfo", sizeof(GObjectClass),
      [](gpointer klass, gpointer) {
        standInParent = G_OBJECT_CLASS(g_type_class_peek_parent(klass));
        G_OBJECT_CLASS(klass)->finalize = finalizeStandIn;
      },
      sizeof(StandInFileInfo), nullptr, GTypeFlags(0));
  const GInterfaceInfo info = {initInterface, nullptr, nullptr};
  g_type_add_interface_static(type, fileInfoInterface, &info);
  return type;
}

// Returns a new copy for the caller to free. The cast is unchecked, so info must come from
// standIn.
char* standInUri(gpointer info) { return g_strdup(static_cast<StandInFileInfo*>(info)->uri); }

gpointer standIn(GType type, const std::string& uri) {
  auto* info = static_cast<StandInFileInfo*>(g_object_new(type, nullptr));
  info->uri = g_strdup(uri.c_str());
  return info;
}

// Walking backwards and prepending keeps the order without searching for the list's end: for {a,
// b}, b goes in first and a lands before it. No URIs give a null list, which is GLib's empty list.
GList* standInList(GType type, const std::vector<std::string>& uris) {
  GList* list = nullptr;
  for (auto it = uris.rbegin(); it != uris.rend(); ++it) list = g_list_prepend(list, standIn(type, *it));
  return list;
}

// The caller receives the reference of the object kept. A second provider is released like the
// rest, and nothing is still held when this throws.
GObject* menuProvider(const std::vector<GObject*>& objects, GType providerInterface) {
  GObject* provider = nullptr;
  for (GObject* object : objects)
    if (provider == nullptr && G_TYPE_CHECK_INSTANCE_TYPE(object, providerInterface))
      provider = object;
    else
      g_object_unref(object);
  if (provider == nullptr) throw std::runtime_error("no menu provider");
  return provider;
}

std::vector<GObject*> loadTypeModule(const std::filesystem::path& module, const std::string& prefix) {
  // The loader is never released, and the use count taken below is never given back, so unload
  // does not run after a successful load.
  auto* loader = static_cast<HarnessModule*>(g_object_new(harness_module_get_type(), nullptr));
  loader->path = g_strdup(module.c_str());
  loader->prefix = g_strdup(prefix.c_str());
  g_type_module_set_name(G_TYPE_MODULE(loader), module.c_str());
  if (!g_type_module_use(G_TYPE_MODULE(loader)))
    throw std::runtime_error("cannot load " + module.string() + ": " + (loader->error ? loader->error : ""));

  const GType* types = nullptr;
  int count = 0;
  loader->listTypes(&types, &count);
  std::vector<GObject*> objects;
  for (int i = 0; i < count; ++i) objects.push_back(G_OBJECT(g_object_new(types[i], nullptr)));
  return objects;
}

namespace {

std::string stringProperty(GObject* item, const char* property) {
  // Reading a property the class lacks makes GLib warn, and HostModuleTest makes warnings fatal,
  // so its presence is checked first.
  if (g_object_class_find_property(G_OBJECT_GET_CLASS(item), property) == nullptr) return {};
  char* value = nullptr;
  g_object_get(item, property, &value, nullptr);
  std::string text = value ? value : "";
  g_free(value);
  return text;
}

bool isSeparator(GObject* item) {
  if (g_object_class_find_property(G_OBJECT_GET_CLASS(item), "separator") == nullptr) return false;
  gboolean separator = FALSE;
  g_object_get(item, "separator", &separator, nullptr);
  return separator;
}

// The text a GTK menu shows for a label with mnemonics.
std::string shown(const std::string& label) {
  std::string text;
  for (size_t i = 0; i < label.size(); ++i) {
    // Skips the underscore and takes the next character as it is: "_Open" gives "Open", "my__note"
    // gives "my_note", and a lone underscore at the end stays.
    if (label[i] == '_' && i + 1 < label.size()) ++i;
    text += label[i];
  }
  return text;
}

std::vector<Node> nodesOf(GList* items) {
  std::vector<Node> nodes;
  for (GList* entry = items; entry != nullptr; entry = entry->next) {
    auto* item = G_OBJECT(entry->data);
    Node node{stringProperty(item, "name"), shown(stringProperty(item, "label")), stringProperty(item, "icon"),
              isSeparator(item), item, {}};
    GObject* submenu = nullptr;
    // Read without a presence check, so each item, separators included, must have a "menu"
    // property. The value arrives with a reference, dropped below.
    g_object_get(item, "menu", &submenu, nullptr);
    if (submenu != nullptr) {
      // The submenu holds its items; the list is a copy with references of its own.
      GList* children = hostModule().menuItems(submenu);
      // The child nodes keep bare pointers after this list is freed; the submenu's own references
      // keep those items alive.
      node.submenu = nodesOf(children);
      hostModule().freeItems(children);
      g_object_unref(submenu);
    }
    nodes.push_back(std::move(node));
  }
  return nodes;
}

void outlineInto(const std::vector<Node>& nodes, const std::string& indent, std::vector<std::string>& lines) {
  for (const auto& node : nodes) {
    lines.push_back(indent + (node.separator ? "---" : node.label));
    outlineInto(node.submenu, indent + "  ", lines);
  }
}

}  // namespace

// A null list is valid: it gives no nodes, and the destructor then frees nothing.
MenuItems::MenuItems(GList* items) : list_(items), nodes_(nodesOf(items)) {}

MenuItems::~MenuItems() {
  if (list_ != nullptr) hostModule().freeItems(list_);
}

// The result points into nodes_, so it is valid only as long as this object. Among equal labels
// the first wins, and an empty path throws.
const Node& MenuItems::find(const std::vector<std::string>& labels) const {
  const std::vector<Node>* level = &nodes_;
  const Node* found = nullptr;
  for (const auto& label : labels) {
    // Cleared for each label, so a missing child is not answered with its parent.
    found = nullptr;
    for (const auto& node : *level)
      if (!node.separator && node.label == label) {
        found = &node;
        level = &node.submenu;
        break;
      }
    if (found == nullptr) throw std::runtime_error("no menu item " + label);
  }
  if (found == nullptr) throw std::runtime_error("no menu item");
  return *found;
}

std::vector<std::string> outline(const std::vector<Node>& nodes) {
  std::vector<std::string> lines;
  outlineInto(nodes, "", lines);
  return lines;
}

}  // namespace HostModules
