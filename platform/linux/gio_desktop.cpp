#include "platform/linux/gio_desktop.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <unistd.h>

#include <string_view>

#include "platform/linux/file_manager_bus.h"
#include "platform/linux/file_uri.h"
#include "platform/linux/session_bus.h"
#include "platform/linux/terminals.h"
#include "platform/own_module.h"

namespace Platform::Linux {
namespace {

using Items = std::vector<std::filesystem::path>;

bool isTerminal(GDesktopAppInfo* info) {
  if (const char* categories = g_desktop_app_info_get_categories(info)) {
    for (std::string_view rest = categories; !rest.empty();) {
      const auto end = rest.find(';');
      if (rest.substr(0, end) == "TerminalEmulator") return true;
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
  }
  const char* executable = g_app_info_get_executable(G_APP_INFO(info));
  return executable != nullptr && namesTerminal(executable);
}

// Runs in the started program's process between fork and exec, so only async-signal-safe calls.
void childSetup(gpointer folder) {
  setsid();
  // A folder that cannot be entered leaves the program in the caller's folder.
  if (folder != nullptr && chdir(static_cast<const char*>(folder)) != 0) return;
}

class GioDesktopModule final : public GioDesktop {
 public:
  std::optional<std::string> startDesktopFile(const Items& items, const std::string& application) override {
    g_autoptr(GDesktopAppInfo) info = g_desktop_app_info_new_from_filename(application.c_str());
    if (!info) return "无法启动这个应用：" + application;

    const auto folder = isTerminal(info) ? terminalFolder(items) : std::nullopt;
    // A D-Bus activated application is started by the bus, not by us, so a working directory
    // cannot reach it; such a terminal is handed the folder to open instead.
    const bool busActivated = g_desktop_app_info_get_boolean(info, "DBusActivatable");

    std::vector<std::string> uriTexts;
    if (!folder || busActivated)
      for (const auto& item : items) uriTexts.push_back(fileUri(item));
    g_autoptr(GList) uris = nullptr;  // the texts stay owned by uriTexts
    for (std::string& uri : uriTexts) uris = g_list_append(uris, uri.data());
    const std::string directory = folder ? folder->string() : std::string();
    g_autoptr(GError) error = nullptr;
    const bool started = g_desktop_app_info_launch_uris_as_manager(
        info, uris, nullptr, G_SPAWN_SEARCH_PATH, childSetup,
        folder ? const_cast<char*>(directory.c_str()) : nullptr, nullptr, nullptr, &error);
    if (!started) return std::string(error->message);
    // GIO sends the activation without waiting for an answer; make sure it leaves before we may exit.
    if (busActivated && hasSessionBus()) {
      g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
      if (bus) g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    }
    return std::nullopt;
  }

  std::string desktopFileIcon(const std::string& application) override {
    g_autoptr(GDesktopAppInfo) info = g_desktop_app_info_new_from_filename(application.c_str());
    if (!info) return {};
    GIcon* icon = g_app_info_get_icon(G_APP_INFO(info));
    if (icon == nullptr) return {};
    g_autofree char* text = g_icon_to_string(icon);
    return text ? text : "";
  }

  void showItems(const Items& items) override { fileManager_.showItems(items); }

  std::string mimeTypeForName(const std::string& fileName) override {
    gboolean uncertain = FALSE;
    g_autofree char* type = g_content_type_guess(fileName.c_str(), nullptr, 0, &uncertain);
    // A name alone always leaves GLib unsure when two types claim the same glob (shared-mime-info
    // 2.4 gives *.png to both image/png and image/apng), and it answers with the stronger one
    // then; only its "unknown" answer means the registry does not know the extension.
    (void)uncertain;
    if (type == nullptr || g_content_type_is_unknown(type)) return {};
    g_autofree char* mime = g_content_type_get_mime_type(type);
    return mime ? mime : "";
  }

 private:
  FileManagerBus fileManager_;
};

}  // namespace
}  // namespace Platform::Linux

TANDREL_OWN_MODULE(Platform::Linux::GioDesktop, Platform::Linux::GioDesktopModule)
