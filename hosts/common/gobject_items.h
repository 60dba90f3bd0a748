#pragma once

#include <glib-object.h>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "hosts/common/menu_request.h"
#include "hosts/common/menu_source.h"
#include "hosts/common/menu_walk.h"
#include "hosts/common/storage_watch.h"
#include "platform/escape_controls.h"

// What the GTK file managers' modules share: their menu items and menus are GObjects.
namespace Hosts {

struct Unref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using Owned = std::unique_ptr<T, Unref>;

// Hands the items to a GList, the form in which the file managers take them, with our references.
template <typename T>
GList* listOf(std::vector<Owned<T>> items) {
  GList* list = nullptr;
  for (auto it = items.rbegin(); it != items.rend(); ++it) list = g_list_prepend(list, it->release());
  return list;
}

// Makes choosing `item` (its "activate" signal) run the choice; the choice lives as long as the item.
void connectChoice(gpointer item, std::unique_ptr<Choice> choice);

// libnautilus-extension 43 and libcaja-extension keep a reference to every item appended to a
// menu and never drop it, so each submenu would leak its items, with what they carry, on every
// right-click. Asked once per library, by trying: does a menu that goes away still hold on to
// its item? `newMenu()` and `newItem()` return new objects; `append(menu, item)` appends.
template <typename NewMenu, typename NewItem, typename Append>
bool menusKeepTheirItems(NewMenu newMenu, NewItem newItem, Append append) {
  auto* probe = newItem();
  auto* menu = newMenu();
  append(menu, probe);
  g_object_unref(menu);
  const bool kept = G_OBJECT(probe)->ref_count > 1;
  if (kept) g_object_unref(probe);
  g_object_unref(probe);
  return kept;
}

// Fills a submenu with the items; the submenu holds its own references to them. Where the
// library never drops those (above), they are dropped when the submenu goes away.
template <typename Menu, typename Item, typename Append>
void fillSubmenu(Menu* menu, const std::vector<Owned<Item>>& items, Append append, bool menusKeepItems) {
  GList* kept = nullptr;
  for (const auto& item : items) {
    append(menu, item.get());
    if (menusKeepItems) kept = g_list_prepend(kept, item.get());
  }
  if (kept != nullptr)
    g_object_weak_ref(
        G_OBJECT(menu), [](gpointer list, GObject*) { g_list_free_full(static_cast<GList*>(list), g_object_unref); },
        kept);
}

// The instance of a GTK file manager's menu provider. Once it has shown a menu it watches the
// storage folder, where the file manager rebuilds its menus ahead of the right-click.
struct ProviderInstance {
  GObject parent;
  StorageWatch* watch;
};

// The type of such a provider: a GObject whose finalizer ends the watch.
const GTypeInfo& providerTypeInfo();

// Starts the provider's watch, once; `itemsUpdated` is called with the provider on a change.
void watchStorage(gpointer provider, void (*itemsUpdated)(gpointer provider));

// Builds the menu that `request()` (a Request or none) asks for, walked through the adapter.
// Every failure (a non-local item, no menu, an exception) becomes "no menu": nothing may reach
// the file manager. `itemsUpdated` emits the provider's signal that its menus changed; null
// where the file manager builds its menu on every right-click.
template <typename Item, typename MakeRequest>
GList* providerMenu(gpointer provider, MakeRequest request, MenuAdapter<Owned<Item>>& adapter,
                    void (*itemsUpdated)(gpointer provider)) noexcept {
  try {
    const std::optional<Request> asked = request();
    if (!asked) return nullptr;
    const auto menu = buildMenu(*asked);
    if (itemsUpdated != nullptr) watchStorage(provider, itemsUpdated);
    if (!menu) return nullptr;
    return listOf(walk(*menu, std::make_shared<const Request>(*asked), adapter));
  } catch (const std::exception& error) {
    g_message("Tandrel: no menu: %s", Platform::escapeControls(error.what()).c_str());
  } catch (...) {
    g_message("Tandrel: no menu");
  }
  return nullptr;
}

// The text of a string GLib allocated for us, which it frees; empty for null.
std::string takeString(char* text);

// The menu for the selected items, given as a list of the file manager's file infos.
template <typename Info, typename Item>
GList* selectionMenu(gpointer provider, GList* files, char* (*uriOf)(Info*), MenuAdapter<Owned<Item>>& adapter,
                     void (*itemsUpdated)(gpointer provider)) noexcept {
  return providerMenu(
      provider,
      [&] {
        std::vector<std::string> uris;
        for (GList* node = files; node != nullptr; node = node->next) uris.push_back(takeString(uriOf(static_cast<Info*>(node->data))));
        return selectionRequest(uris);
      },
      adapter, itemsUpdated);
}

// The menu of the folder a window shows.
template <typename Info, typename Item>
GList* folderMenu(gpointer provider, Info* folder, char* (*uriOf)(Info*), MenuAdapter<Owned<Item>>& adapter,
                  void (*itemsUpdated)(gpointer provider)) noexcept {
  return providerMenu(
      provider, [&] { return folder == nullptr ? std::nullopt : folderRequest(takeString(uriOf(folder))); }, adapter,
      itemsUpdated);
}

}  // namespace Hosts
