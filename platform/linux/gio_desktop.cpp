#include "platform/linux/gio_desktop.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <unistd.h>

#include <string_view>

#include "platform/linux/bus_progress.h"
#include "platform/linux/child_process.h"
#include "platform/linux/desktop_entry.h"
#include "platform/linux/exec_line.h"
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

// Why GLib refuses an entry that reads: it is not an application's entry, its Exec does not read,
// or its TryExec or its Exec program is not an executable file. Empty when that is not it.
std::string entryProblem(GKeyFile* entry) {
  g_autofree char* start = g_key_file_get_start_group(entry);
  g_autofree char* type = g_key_file_get_string(entry, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_TYPE, nullptr);
  if (start == nullptr || std::string_view(start) != G_KEY_FILE_DESKTOP_GROUP || type == nullptr ||
      std::string_view(type) != G_KEY_FILE_DESKTOP_TYPE_APPLICATION)
    return Tr::tr("不是应用程序的 .desktop 文件");
  g_autofree char* tryExec = g_key_file_get_string(entry, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_TRY_EXEC, nullptr);
  g_autofree char* exec = g_key_file_get_string(entry, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr);
  g_auto(GStrv) argv = nullptr;
  std::vector<std::string> programs;
  if (tryExec != nullptr && *tryExec != '\0') programs.push_back(tryExec);
  if (exec != nullptr && *exec != '\0') {
    if (!g_shell_parse_argv(exec, nullptr, &argv, nullptr)) return Tr::format(Tr::tr("读不懂 Exec 的值：%s"), {exec});
    programs.push_back(argv[0]);
  }
  for (const std::string& program : programs) {
    g_autofree char* found = g_find_program_in_path(program.c_str());
    if (found != nullptr) continue;
    if (program.find('/') == std::string::npos || access(program.c_str(), F_OK) != 0)
      return Tr::format(Tr::tr("找不到 %s"), {program});
    return Tr::format(Tr::tr("%s 不能执行"), {program});
  }
  return {};
}

// The application of a .desktop file, read through the bounded reader and parsed from memory, as
// GLib reads it. Null when it cannot be read or GLib does not take it for an application it can
// start; `why` then says why, when there is more to say.
GDesktopAppInfo* applicationOf(GKeyFile* entry, std::string& why) {
  GDesktopAppInfo* info = g_desktop_app_info_new_from_keyfile(entry);
  if (info == nullptr) why = entryProblem(entry);
  return info;
}

GDesktopAppInfo* applicationOf(const std::string& file, std::string& why) {
  g_autoptr(GKeyFile) entry = loadDesktopEntry(file, &why);
  if (entry == nullptr) return nullptr;
  why.clear();
  return applicationOf(entry, why);
}

// The entry's Exec with its program replaced by the absolute path found here (absoluteProgram).
// GLib looks the program up in the started process, after it has entered the folder it is started
// in, where an empty or relative PATH element would find a program of that folder. False, with
// `why`, when the program is not found or the value cannot be rewritten faithfully.
bool useAbsoluteProgram(GKeyFile* entry, std::string& why) {
  g_autofree char* exec = g_key_file_get_string(entry, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr);
  g_auto(GStrv) argv = nullptr;
  if (exec == nullptr || !g_shell_parse_argv(exec, nullptr, &argv, nullptr)) return true;  // GLib says what is wrong
  const auto program = absoluteProgram(argv[0], why);
  if (!program) return false;
  const auto rewritten = withProgram(exec, *program);
  if (!rewritten) {
    why = Tr::format(Tr::tr("读不懂 Exec 的值：%s"), {exec});
    return false;
  }
  g_key_file_set_string(entry, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_EXEC, rewritten->c_str());
  return true;
}

std::string cannotStart(const std::string& application, const std::string& why) {
  return why.empty() ? Tr::format(Tr::tr("无法启动这个应用：%s"), {application})
                     : Tr::format(Tr::tr("无法启动这个应用：%s：%s"), {application, why});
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
// desktop entry specification describes for DBusActivatable entries, and waits for its answer: a
// bus that is still starting the application drops the call when its sender has gone, so the
// caller stays connected until the application has the call, or refused it, or the limit passed.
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
  return callWithin(bus, {busName, objectPathOf(busName), "org.freedesktop.Application", uris.empty() ? "Activate" : "Open"},
                    g_variant_builder_end(&parameters), activationLimit);
}

class GioDesktopModule final : public GioDesktop {
 public:
  std::optional<std::string> startDesktopFile(const std::vector<std::string>& items,
                                              const std::string& application) override {
    std::string why;
    g_autoptr(GKeyFile) entry = loadDesktopEntry(application, &why);
    if (entry == nullptr) return cannotStart(application, why);
    g_autoptr(GDesktopAppInfo) info = applicationOf(entry, why);
    if (!info) return cannotStart(application, why);

    const auto folder = isTerminal(info) ? terminalFolder(items) : std::nullopt;
    const auto busName = g_desktop_app_info_get_boolean(info, "DBusActivatable") ? busNameOf(application)
                                                                                 : std::nullopt;
    // GIO asks for the session bus on every start and waits for it without limit. Asked here
    // first, within a limit, GIO finds the connection made, or fails at once as this did, unless
    // the bus never answered: then GIO would wait for good, so nothing is started.
    g_autoptr(GDBusConnection) bus = nullptr;
    if (hasSessionBus()) {
      bool timedOut = false;
      bus = sessionBusWithin(busLimit, why, &timedOut);
      if (bus == nullptr && timedOut) return cannotStart(application, why);
    }

    std::vector<std::string> uriTexts;
    // A D-Bus activated application is started by the bus, not by us, so a working directory
    // cannot reach it; such a terminal is handed the folder to open instead. Without a bus it is
    // started from its Exec, as GLib does.
    if (!folder || (busName && bus))
      for (const auto& item : items) uriTexts.push_back(fileUri(item));
    if (busName && bus) {
      if (auto failed = activate(bus, *busName, uriTexts)) return cannotStart(application, *failed);
      return std::nullopt;
    }

    if (!useAbsoluteProgram(entry, why)) return cannotStart(application, why);
    g_autoptr(GDesktopAppInfo) absolute = applicationOf(entry, why);
    if (!absolute) return cannotStart(application, why);
    g_autoptr(GList) uris = nullptr;  // the texts stay owned by uriTexts
    for (std::string& uri : uriTexts) uris = g_list_append(uris, uri.data());
    const std::string directory = folder ? folder->string() : std::string();
    g_autoptr(GError) error = nullptr;
    const bool started = g_desktop_app_info_launch_uris_as_manager(
        absolute, uris, nullptr, G_SPAWN_SEARCH_PATH, childSetup, folder ? const_cast<char*>(directory.c_str()) : nullptr,
        nullptr, nullptr, &error);
    if (started) return std::nullopt;
    if (g_error_matches(error, G_SPAWN_ERROR, G_SPAWN_ERROR_TOO_BIG)) return cannotStart(application, tooManyArguments());
    return cannotStart(application, error->message);
  }

  bool entryInstalled(const std::string& application) override {
    std::string why;
    g_autoptr(GDesktopAppInfo) info = applicationOf(application, why);
    return info != nullptr;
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
