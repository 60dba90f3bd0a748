#include "platform/linux/file_manager_bus.h"

#include <gio/gio.h>

#include "platform/linux/file_uri.h"
#include "platform/linux/session_bus.h"

namespace Platform::Linux {

void FileManagerBus::showItems(const std::vector<std::filesystem::path>& items) {
  if (items.empty() || !hasSessionBus()) return;
  g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return;

  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  for (const auto& item : items) g_variant_builder_add(&uris, "s", fileUri(item).c_str());
  // Without a reply handler the call is sent expecting no reply: a missing or failing file manager
  // is no concern of ours. The flush puts it on the wire before a short-lived host exits.
  g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  g_dbus_connection_flush_sync(bus, nullptr, nullptr);
}

}  // namespace Platform::Linux
