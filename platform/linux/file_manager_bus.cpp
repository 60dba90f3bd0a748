#include "platform/linux/file_manager_bus.h"

#include <gio/gio.h>

#include "platform/linux/file_uri.h"
#include "platform/linux/session_bus.h"
#include "platform/linux/timed_bus.h"

namespace Platform::Linux {

std::optional<std::string> FileManagerBus::showItems(const std::vector<std::filesystem::path>& items) {
  if (items.empty() || !hasSessionBus()) return std::nullopt;
  std::string why;
  g_autoptr(GDBusConnection) bus = sessionBusWithin(busLimit, why);
  if (bus == nullptr) return why;

  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  for (const auto& item : items) g_variant_builder_add(&uris, "s", fileUri(item).c_str());
  // Without a reply handler the call is sent expecting no reply: a missing or failing file manager
  // is no concern of ours. The flush puts it on the wire before a short-lived host exits.
  g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  if (!flushWithin(bus, busLimit, why)) return why;
  return std::nullopt;
}

}  // namespace Platform::Linux
