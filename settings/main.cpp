// tandrel-settings: the settings window, one per session. A second start shows the open window.

#include <adwaita.h>
#include <locale.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "platform/translation.h"
#include "settings/settings_window.h"

namespace {

// Runs in the first process for a second start too, so an open window is found here and only
// brought forward.
void activate(GtkApplication* application, gpointer) {
  GtkWindow* window = gtk_application_get_active_window(application);
  if (!window) {
    gtk_window_set_default_icon_name("io.github.tandrel.Settings");
    window = Settings::newSettingsWindow(application);
  }
  gtk_window_present(window);
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before the first Tr::tr(): a process starts in the C locale, where texts fall back
  // on the environment alone.
  setlocale(LC_ALL, "");
  // <prefix>/bin/tandrel-settings reads <prefix>/share/locale, laid out the same way in the build tree.
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  // Also before the first text, because the catalogue folder is bound once. A program at
  // /opt/t/bin/tandrel-settings gives /opt/t/share/locale; if the link cannot be read, the default
  // folder stays.
  if (!error) Tr::useLocaleFolder((program.parent_path().parent_path() / "share" / "locale").string());
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::cout << "tandrel-settings " TANDREL_VERSION "\n";
    return 0;
  }
  AdwApplication* application = adw_application_new("io.github.tandrel.Settings", G_APPLICATION_DEFAULT_FLAGS);
  g_set_application_name(Tr::tr("Tandrel 设置"));
  g_signal_connect(application, "activate", G_CALLBACK(activate), nullptr);
  const int status = g_application_run(G_APPLICATION(application), argc, argv);
  g_object_unref(application);
  return status;
}
