#include "platform/linux/gio_desktop.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <unistd.h>

#include <string_view>

#include "platform/linux/bus_progress.h"
#include "platform/linux/desktop_entry.h"
#include "platform/linux/file_manager_bus.h"
#include "platform/linux/file_uri.h"
#include "platform/linux/session_bus.h"
#include "platform/linux/terminals.h"
#include "platform/linux/timed_bus.h"
#include "platform/own_module.h"
#include "platform/translation.h"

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

// The application of a .desktop file, read through the bounded reader and parsed from memory.
// Why GIO refuses an entry that reads: its TryExec, else its Exec program, is not an executable
// file. Empty when that is not it.
std::string programProblem(GKeyFile* entry) {
  g_autofree char* tryExec = g_key_file_get_string(entry, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_TRY_EXEC, nullptr);
  g_autofree char* exec = g_key_file_get_string(entry, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr);
  g_auto(GStrv) argv = nullptr;
  std::string program;
  if (tryExec != nullptr && *tryExec != '\0')
    program = tryExec;
  else if (exec != nullptr && g_shell_parse_argv(exec, nullptr, &argv, nullptr))
    program = argv[0];
  if (program.empty()) return {};
  g_autofree char* found = g_find_program_in_path(program.c_str());
  if (found != nullptr) return {};
  if (program.find('/') == std::string::npos || access(program.c_str(), F_OK) != 0) return Tr::format(Tr::tr("找不到 %s"), {program});
  return Tr::format(Tr::tr("%s 不能执行"), {program});
}

// Null when it cannot be read or does not describe an installed application (its TryExec program
// is missing, or it names no program); `why` then says why, when there is more to say.
GDesktopAppInfo* applicationOf(const std::string& file, std::string& why) {
  g_autoptr(GKeyFile) entry = loadDesktopEntry(file, &why);
  if (entry == nullptr) return nullptr;
  why.clear();
  GDesktopAppInfo* info = g_desktop_app_info_new_from_keyfile(entry);
  if (info == nullptr) why = programProblem(entry);
  return info;
}

// The bus name under which a D-Bus activated application is started: its file's name less
// ".desktop", when that is a well-known bus name.
std::optional<std::string> busNameOf(const std::string& file) {
  std::string name = std::filesystem::path(file).filename().string();
  constexpr std::string_view suffix = ".desktop";
  if (!name.ends_with(suffix)) return std::nullopt;
  name.resize(name.size() - suffix.size());
  if (!g_dbus_is_name(name.c_str()) || name.front() == ':') return std::nullopt;
  return name;
}

// The application's object path: "/" and its bus name with "." as "/" and "-" as "_".
std::string objectPathOf(const std::string& busName) {
  std::string path = "/" + busName;
  for (char& c : path) {
    if (c == '.') c = '/';
    else if (c == '-') c = '_';
  }
  return path;
}

// Asks the bus to start the application (org.freedesktop.Application) and open the URIs, as the
// desktop entry specification describes for DBusActivatable entries. The call expects no reply;
// it is on the wire, or failed, within the bus limit.
std::optional<std::string> activate(GDBusConnection* bus, const std::string& busName,
                                    const std::vector<std::string>& uris) {
  GVariantBuilder parameters;
  g_variant_builder_init(&parameters, G_VARIANT_TYPE_TUPLE);
  if (!uris.empty()) {
    g_variant_builder_open(&parameters, G_VARIANT_TYPE_STRING_ARRAY);
    for (const std::string& uri : uris) g_variant_builder_add(&parameters, "s", uri.c_str());
    g_variant_builder_close(&parameters);
  }
  g_variant_builder_add_value(&parameters, g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0));
  g_dbus_connection_call(bus, busName.c_str(), objectPathOf(busName).c_str(), "org.freedesktop.Application",
                         uris.empty() ? "Activate" : "Open", g_variant_builder_end(&parameters), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  std::string why;
  if (!flushWithin(bus, busLimit, why)) return why;
  return std::nullopt;
}

class GioDesktopModule final : public GioDesktop {
 public:
  std::optional<std::string> startDesktopFile(const Items& items, const std::string& application) override {
    std::string why;
    g_autoptr(GDesktopAppInfo) info = applicationOf(application, why);
    if (!info)
      return why.empty() ? Tr::format(Tr::tr("无法启动这个应用：%s"), {application})
                         : Tr::format(Tr::tr("无法启动这个应用：%s：%s"), {application, why});

    const auto folder = isTerminal(info) ? terminalFolder(items) : std::nullopt;
    // A D-Bus activated application is started by the bus, not by us, so a working directory
    // cannot reach it; such a terminal is handed the folder to open instead.
    const auto busName = g_desktop_app_info_get_boolean(info, "DBusActivatable") ? busNameOf(application)
                                                                                 : std::nullopt;

    std::vector<std::string> uriTexts;
    if (!folder || busName)
      for (const auto& item : items) uriTexts.push_back(fileUri(item));

    // GIO connects to the session bus on every start and waits for it without limit. Connected
    // here first, within a limit, the connection is made when GIO asks for it.
    g_autoptr(GDBusConnection) bus = nullptr;
    if (hasSessionBus() && !(bus = sessionBusWithin(busLimit, why)))
      return Tr::format(Tr::tr("无法启动这个应用：%s：%s"), {application, why});
    if (busName && bus) return activate(bus, *busName, uriTexts);

    g_autoptr(GList) uris = nullptr;  // the texts stay owned by uriTexts
    for (std::string& uri : uriTexts) uris = g_list_append(uris, uri.data());
    const std::string directory = folder ? folder->string() : std::string();
    g_autoptr(GError) error = nullptr;
    const bool started = g_desktop_app_info_launch_uris_as_manager(
        info, uris, nullptr, G_SPAWN_SEARCH_PATH, childSetup,
        folder ? const_cast<char*>(directory.c_str()) : nullptr, nullptr, nullptr, &error);
    if (!started) return std::string(error->message);
    return std::nullopt;
  }

  std::string desktopFileIcon(const std::string& application) override {
    std::string why;
    g_autoptr(GDesktopAppInfo) info = applicationOf(application, why);
    if (!info) return {};
    GIcon* icon = g_app_info_get_icon(G_APP_INFO(info));
    if (icon == nullptr) return {};
    g_autofree char* text = g_icon_to_string(icon);
    return text ? text : "";
  }

  std::optional<std::string> showItems(const Items& items) override { return fileManager_.showItems(items); }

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

  std::unique_ptr<Progress> busProgress(std::function<void()> onStop) override {
    return std::make_unique<BusProgress>(std::move(onStop), BusProgress::Timing{});
  }

 private:
  FileManagerBus fileManager_;
};

}  // namespace
}  // namespace Platform::Linux

TANDREL_OWN_MODULE(Platform::Linux::GioDesktop, Platform::Linux::GioDesktopModule)
