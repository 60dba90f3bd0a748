#include "hosts/nautilus/menu_provider.h"

#include <nautilus-extension.h>

#include <exception>
#include <memory>

#include "hosts/nautilus/local_paths.h"
#include "hosts/nautilus/menu_source.h"
#include "hosts/nautilus/nautilus_items.h"

namespace NautilusHost {
namespace {

GList* menuFor(std::shared_ptr<RunContext> context, std::optional<std::vector<std::filesystem::path>> selection) {
  const auto menu = buildMenu(context->kind, std::move(selection), context->target);
  return menu ? nautilusItems(*menu, std::move(context)) : nullptr;
}

// A crash or an escaping exception here would take the file manager down: every failure
// becomes "no menu".
template <typename Build>
GList* guarded(Build build) {
  try {
    return build();
  } catch (const std::exception& error) {
    g_message("Tandrel: no menu: %s", error.what());
  } catch (...) {
    g_message("Tandrel: no menu");
  }
  return nullptr;
}

// The items menu: the selection, in the folder that holds the first selected item.
GList* fileItems(NautilusMenuProvider*, GList* files) {
  return guarded([&]() -> GList* {
    auto selection = localPaths(files);
    if (!selection) return nullptr;
    auto context = std::make_shared<RunContext>();
    context->kind = MenuKind::items;
    context->target = selection->front().parent_path();
    context->selection = *selection;
    return menuFor(std::move(context), std::move(selection));
  });
}

// The folder's menu, for a click on the empty space of a window.
GList* backgroundItems(NautilusMenuProvider*, NautilusFileInfo* folder) {
  return guarded([&]() -> GList* {
    auto target = localPath(folder);
    if (!target) return nullptr;
    auto context = std::make_shared<RunContext>();
    context->kind = MenuKind::container;
    context->target = *target;
    return menuFor(std::move(context), std::nullopt);
  });
}

void initInterface(gpointer iface, gpointer) {
  auto* provider = static_cast<NautilusMenuProviderInterface*>(iface);
  provider->get_file_items = fileItems;
  provider->get_background_items = backgroundItems;
}

}  // namespace

GType registerMenuProvider(GTypeModule* module) {
  static const GTypeInfo info = {
      sizeof(GObjectClass), nullptr, nullptr, nullptr, nullptr, nullptr, sizeof(GObject), 0, nullptr, nullptr,
  };
  static const GInterfaceInfo menuProvider = {initInterface, nullptr, nullptr};
  registerMenuItem(module);
  const GType type = g_type_module_register_type(module, G_TYPE_OBJECT, "TandrelMenuProvider", &info, GTypeFlags(0));
  g_type_module_add_interface(module, type, NAUTILUS_TYPE_MENU_PROVIDER, &menuProvider);
  return type;
}

}  // namespace NautilusHost
