#include "platform/linux/workspace.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <unistd.h>

#include <string_view>

#include "platform/linux/child_process.h"
#include "platform/linux/file_uri.h"
#include "platform/linux/session_bus.h"

namespace Platform::Linux {
namespace {

using Items = std::vector<std::filesystem::path>;


// Terminals that a settings file may name by their executable.
constexpr std::string_view knownTerminals[] = {
    "gnome-terminal", "kgx", "gnome-console", "ptyxis", "konsole", "xfce4-terminal", "ghostty",
    "x-terminal-emulator", "xterm", "uxterm", "alacritty", "kitty", "foot", "footclient", "tilix",
    "wezterm", "terminator", "mate-terminal", "lxterminal", "qterminal", "terminology", "sakura",
    "urxvt", "rxvt", "st", "deepin-terminal"};

bool namesTerminal(const std::filesystem::path& program) {
  const std::string name = program.filename().string();
  for (auto terminal : knownTerminals)
    if (name == terminal) return true;
  return false;
}

bool isDesktopFile(const std::string& application) { return application.ends_with(".desktop"); }

std::optional<std::filesystem::path> oneFolder(const Items& items) {
  std::error_code ignored;
  if (items.size() == 1 && std::filesystem::is_directory(items.front(), ignored)) return items.front();
  return std::nullopt;
}

std::string missing(const std::string& application) { return "没有这个应用：" + application; }

bool exists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

GDesktopAppInfo* loadDesktopFile(const std::string& application) {
  return g_desktop_app_info_new_from_filename(application.c_str());
}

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

std::optional<std::string> startDesktopFile(const Items& items, const std::string& application) {
  if (!exists(application)) return missing(application);
  g_autoptr(GDesktopAppInfo) info = loadDesktopFile(application);
  if (!info) return "无法启动这个应用：" + application;

  const auto folder = isTerminal(info) ? oneFolder(items) : std::nullopt;
  // A D-Bus activated application is started by the bus, not by us, so a working directory cannot
  // reach it; such a terminal is handed the folder to open instead.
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

std::optional<std::string> startExecutable(const Items& items, const std::string& application) {
  if (application.find('/') != std::string::npos && !exists(application)) return missing(application);
  const auto folder = namesTerminal(application) ? oneFolder(items) : std::nullopt;
  std::vector<std::string> argv{application};
  if (!folder)
    for (const auto& item : items) argv.push_back(item.string());
  return startDetached(argv, folder.value_or(std::filesystem::path()));
}

std::optional<std::string> start(const Items& items, const std::string& application) {
  return isDesktopFile(application) ? startDesktopFile(items, application) : startExecutable(items, application);
}

}  // namespace

void Workspace::open(const Items& items, const std::string& application, Completion done) {
  tasks_.start([items, application, done = std::move(done)] {
    auto error = start(items, application);
    if (done) done(error);
  });
}

void Workspace::launch(const std::string& application, Completion done) { open({}, application, std::move(done)); }

void Workspace::reveal(const Items& items) { fileManager_.showItems(items); }

namespace {

// Name[<language>] for the first of the user's languages that has one, else Name. Looked up key
// by key: g_key_file_get_locale_string builds an error text for every language it misses.
char* localisedName(GKeyFile* file) {
  for (const char* const* language = g_get_language_names(); *language != nullptr; ++language) {
    if (std::string_view(*language) == "C") continue;
    const std::string key = std::string(G_KEY_FILE_DESKTOP_KEY_NAME) + "[" + *language + "]";
    if (g_key_file_has_key(file, G_KEY_FILE_DESKTOP_GROUP, key.c_str(), nullptr))
      return g_key_file_get_string(file, G_KEY_FILE_DESKTOP_GROUP, key.c_str(), nullptr);
  }
  return g_key_file_get_string(file, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_NAME, nullptr);
}

}  // namespace

std::string Workspace::displayName(const std::string& application) {
  std::string name = std::filesystem::path(application).filename().string();
  if (isDesktopFile(application)) {
    // Read only the Name key: the menu asks for every shown editor on every right-click, and a
    // full application lookup costs several times more than the file read.
    g_autoptr(GKeyFile) file = g_key_file_new();
    g_autofree char* shown = nullptr;
    if (g_key_file_load_from_file(file, application.c_str(), G_KEY_FILE_NONE, nullptr))
      shown = localisedName(file);
    if (shown != nullptr) return shown;
    name.resize(name.size() - std::string_view(".desktop").size());
  } else if (name.size() > 4 && name.ends_with(".app")) {
    name.resize(name.size() - 4);
  }
  return name;
}

std::string Workspace::icon(const std::string& application) {
  if (!isDesktopFile(application)) return {};
  g_autoptr(GDesktopAppInfo) info = loadDesktopFile(application);
  if (!info) return {};
  GIcon* icon = g_app_info_get_icon(G_APP_INFO(info));
  if (icon == nullptr) return {};
  g_autofree char* text = g_icon_to_string(icon);
  return text ? text : "";
}

}  // namespace Platform::Linux
