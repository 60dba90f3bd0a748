#include "hosts/nautilus/nautilus_items.h"

#include <exception>

#include "storage/log.h"

namespace NautilusHost {
namespace {

// What a chosen item starts.
struct Choice {
  std::string actionAndTag;  // such as "copyPath:13001"
  std::shared_ptr<const RunContext> context;
};

void run(const Choice& choice) {
  const std::string command = tandrelCommand();
  if (auto error = startDetached(runArguments(command, choice.actionAndTag, *choice.context))) {
    g_message("Tandrel: cannot start %s: %s", command.c_str(), error->c_str());
    Log::write("error: cannot start " + command + ": " + *error);
  }
}

// A Nautilus menu item that carries its choice and acts through the class's own activate
// handler: cheaper than a signal connection per item, which every right-click would pay for.
// Submenu parents have no choice and do nothing.
struct TandrelMenuItem {
  NautilusMenuItem parent;
  Choice* choice;
};
struct TandrelMenuItemClass {
  NautilusMenuItemClass parent;
};

GType menuItemType = 0;
gpointer menuItemParentClass = nullptr;

// Called by Nautilus on its main thread; nothing may escape into C.
void activated(NautilusMenuItem* item) {
  const Choice* choice = reinterpret_cast<TandrelMenuItem*>(item)->choice;
  if (choice == nullptr) return;
  try {
    run(*choice);
  } catch (const std::exception& error) {
    g_message("Tandrel: %s", error.what());
  } catch (...) {
    g_message("Tandrel: unknown failure");
  }
}

void finalizeItem(GObject* object) {
  auto* item = reinterpret_cast<TandrelMenuItem*>(object);
  delete item->choice;
  item->choice = nullptr;
  G_OBJECT_CLASS(menuItemParentClass)->finalize(object);
}

void initItemClass(gpointer itemClass, gpointer) {
  menuItemParentClass = g_type_class_peek_parent(itemClass);
  G_OBJECT_CLASS(itemClass)->finalize = finalizeItem;
  NAUTILUS_MENU_ITEM_CLASS(itemClass)->activate = activated;
}

// libnautilus-extension 43 keeps a reference to every item appended to a NautilusMenu and never
// drops it, so each submenu would leak its items, with what they carry, on every right-click.
// Asked once, by trying: does a menu that goes away still hold on to its item?
bool menusKeepTheirItems() {
  static const bool keep = [] {
    NautilusMenuItem* probe = nautilus_menu_item_new("Tandrel-probe", "", nullptr, nullptr);
    NautilusMenu* menu = nautilus_menu_new();
    nautilus_menu_append_item(menu, probe);
    g_object_unref(menu);
    const bool kept = G_OBJECT(probe)->ref_count > 1;
    if (kept) g_object_unref(probe);
    g_object_unref(probe);
    return kept;
  }();
  return keep;
}

// Drops, for a menu that is going away, the references it took on its items.
void dropMenuReferences(gpointer items, GObject*) { g_list_free_full(static_cast<GList*>(items), g_object_unref); }

// A submenu of the items; takes over the list and our references in it.
NautilusMenu* submenuOf(GList* items) {
  NautilusMenu* submenu = nautilus_menu_new();
  for (GList* node = items; node != nullptr; node = node->next)
    nautilus_menu_append_item(submenu, NAUTILUS_MENU_ITEM(node->data));
  if (menusKeepTheirItems()) g_object_weak_ref(G_OBJECT(submenu), dropMenuReferences, g_list_copy(items));
  if (items != nullptr) nautilus_menu_item_list_free(items);  // the menu holds its own references now
  return submenu;
}

NautilusMenuItem* nautilusItem(const MenuItem& item, const std::string& name,
                               const std::shared_ptr<const RunContext>& context);

// GNOME Files' menus take "_" as the mark of a keyboard mnemonic and hide it; doubled, it shows
// as itself, so a template such as "my_note.txt" keeps its name.
std::string labelShowing(const std::string& title) {
  std::string label;
  label.reserve(title.size());
  for (char c : title) {
    if (c == '_') label += '_';
    label += c;
  }
  return label;
}

GList* itemsOf(const Menu& menu, const std::string& namePrefix, const std::shared_ptr<const RunContext>& context) {
  GList* list = nullptr;
  for (size_t i = 0; i < menu.items.size(); ++i) {
    if (menu.items[i].separator) continue;
    list = g_list_prepend(list, nautilusItem(menu.items[i], namePrefix + "-" + std::to_string(i), context));
  }
  return g_list_reverse(list);
}

NautilusMenuItem* nautilusItem(const MenuItem& item, const std::string& name,
                               const std::shared_ptr<const RunContext>& context) {
  // GNOME Files shows no icons in context menus, so the symbol names are not carried over.
  auto* entry = static_cast<NautilusMenuItem*>(
      g_object_new(menuItemType, "name", name.c_str(), "label", labelShowing(item.title).c_str(), nullptr));
  if (item.submenu) {
    NautilusMenu* submenu = submenuOf(itemsOf(*item.submenu, name, context));
    nautilus_menu_item_set_submenu(entry, submenu);
    g_object_unref(submenu);
  } else if (!item.action.empty() && item.action != "noop:") {
    reinterpret_cast<TandrelMenuItem*>(entry)->choice = new Choice{item.action + std::to_string(item.tag), context};
  }
  return entry;
}

}  // namespace

void registerMenuItem(GTypeModule* module) {
  static const GTypeInfo info = {
      sizeof(TandrelMenuItemClass), nullptr, nullptr, initItemClass, nullptr, nullptr, sizeof(TandrelMenuItem), 0,
      nullptr, nullptr,
  };
  menuItemType = g_type_module_register_type(module, NAUTILUS_TYPE_MENU_ITEM, "TandrelMenuItem", &info, GTypeFlags(0));
}

GList* nautilusItems(const Menu& menu, std::shared_ptr<const RunContext> context) {
  return itemsOf(menu, context->kind == MenuKind::items ? "Tandrel-items" : "Tandrel-folder", context);
}

}  // namespace NautilusHost
