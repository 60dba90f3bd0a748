#include "hosts/nautilus/nautilus_items.h"

#include <exception>

#include "storage/log.h"

namespace NautilusHost {
namespace {

// What an item carries until Nautilus drops it.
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

// Called by Nautilus on its main thread; nothing may escape into C.
void activated(NautilusMenuItem*, gpointer data) {
  try {
    run(*static_cast<const Choice*>(data));
  } catch (const std::exception& error) {
    g_message("Tandrel: %s", error.what());
  } catch (...) {
    g_message("Tandrel: unknown failure");
  }
}

void dropChoice(gpointer data, GClosure*) { delete static_cast<Choice*>(data); }

NautilusMenuItem* nautilusItem(const MenuItem& item, const std::string& name,
                               const std::shared_ptr<const RunContext>& context);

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
  NautilusMenuItem* entry = nautilus_menu_item_new(name.c_str(), item.title.c_str(), nullptr, nullptr);
  if (item.submenu) {
    GList* children = itemsOf(*item.submenu, name, context);
    NautilusMenu* submenu = nautilus_menu_new();
    for (GList* node = children; node != nullptr; node = node->next)
      nautilus_menu_append_item(submenu, NAUTILUS_MENU_ITEM(node->data));
    nautilus_menu_item_list_free(children);
    nautilus_menu_item_set_submenu(entry, submenu);
    g_object_unref(submenu);
  } else if (!item.action.empty() && item.action != "noop:") {
    auto* choice = new Choice{item.action + std::to_string(item.tag), context};
    g_signal_connect_data(entry, "activate", G_CALLBACK(activated), choice, dropChoice, GConnectFlags(0));
  }
  return entry;
}

}  // namespace

GList* nautilusItems(const Menu& menu, std::shared_ptr<const RunContext> context) {
  return itemsOf(menu, context->kind == 0 ? "Tandrel-items" : "Tandrel-folder", context);
}

}  // namespace NautilusHost
