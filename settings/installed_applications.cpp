/*
 * Turns GLib's lists of installed applications into Application records sorted by name. Both
 * public functions fetch a fresh list on each call and pass it to collect() with a predicate;
 * collect() filters, copies and frees it.
 */
#include "settings/installed_applications.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace Settings {

namespace {

// Takes over `infos` and frees the list with its entries, so whatever the result needs is copied
// into strings first. A null list is GLib's empty list and gives an empty result.
std::vector<Application> collect(GList* infos, bool (*wanted)(GDesktopAppInfo*)) {
  std::vector<Application> found;
  for (GList* item = infos; item; item = item->next) {
    GAppInfo* info = G_APP_INFO(item->data);
    if (!G_IS_DESKTOP_APP_INFO(info) || !g_app_info_should_show(info)) continue;
    GDesktopAppInfo* entry = G_DESKTOP_APP_INFO(info);
    const char* file = g_desktop_app_info_get_filename(entry);
    if (!file || !wanted(entry)) continue;
    Application application;
    application.path = file;
    application.name = g_app_info_get_display_name(info);
    if (GIcon* icon = g_app_info_get_icon(info)) {
      gchar* text = g_icon_to_string(icon);
      if (text) application.icon = text;
      g_free(text);
    }
    found.push_back(std::move(application));
  }
  g_list_free_full(infos, g_object_unref);
  // Names compare by the locale's collation, not by bytes; entries with equal names keep GLib's
  // order.
  std::stable_sort(found.begin(), found.end(), [](const Application& a, const Application& b) {
    return g_utf8_collate(a.name.c_str(), b.name.c_str()) < 0;
  });
  return found;
}

bool isTerminal(GDesktopAppInfo* entry) {
  const char* categories = g_desktop_app_info_get_categories(entry);
  if (!categories) return false;
  // Splitting first compares whole category names, so a longer name that merely contains this one
  // does not match.
  gchar** names = g_strsplit(categories, ";", -1);
  const bool terminal = g_strv_contains(names, "TerminalEmulator");
  g_strfreev(names);
  return terminal;
}

bool anyEntry(GDesktopAppInfo*) { return true; }

}  // namespace

std::vector<Application> installedTerminals() { return collect(g_app_info_get_all(), isTerminal); }

std::vector<Application> textEditors() { return collect(g_app_info_get_all_for_type("text/plain"), anyEntry); }

}  // namespace Settings
