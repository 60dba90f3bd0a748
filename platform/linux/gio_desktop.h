#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/progress.h"

namespace Platform::Linux {

// What the Linux desktop layer asks of GIO: launching .desktop files, whether they are installed,
// their icons, the file manager's D-Bus interface and the MIME registry. It lives in
// libtandrel-desktop.so, loaded on first use (Platform::ownModule<GioDesktop>), so that a process
// that only builds a menu maps GIO and the eight libraries it brings, most of its start-up time,
// only when the menu names a desktop entry.
class GioDesktop {
 public:
  static constexpr const char* moduleName = "libtandrel-desktop.so";

  // Starts the existing .desktop file with the items as URIs; a terminal given one folder starts
  // in it instead. Its program is started by its absolute path. A D-Bus activated one is started
  // by the bus, and this waits until the application has the items (see activationLimit); any
  // other returns soon, a session bus that does not answer included (see busLimit). None on
  // success, else why the start failed, as a message naming the file.
  // The items are paths as text: a long selection costs its bytes here, not a parsed path each.
  virtual std::optional<std::string> startDesktopFile(const std::vector<std::string>& items,
                                                      const std::string& application) = 0;
  // Whether GLib takes the .desktop file for an application it can start (GDesktopAppInfo): the
  // file reads (bounded), its first group is [Desktop Entry], its Type is Application, and its
  // TryExec and Exec programs are found.
  virtual bool entryInstalled(const std::string& application) = 0;
  // The .desktop file's Icon (an icon name or an image path); empty when it has none.
  virtual std::string desktopFileIcon(const std::string& application) = 0;
  // Asks the file manager to show the items selected; see FileManagerBus. Returns why the
  // request could not be sent, if it could not.
  virtual std::optional<std::string> showItems(const std::vector<std::filesystem::path>& items) = 0;
  // The registry's MIME type for a file name, from its extension alone (never the contents);
  // empty when the registry does not know the extension for certain.
  virtual std::string mimeTypeForName(const std::string& fileName) = 0;
  // Shows one batch's progress on the desktop (see BusProgress); `onStop` hears the user's stop.
  virtual std::unique_ptr<Progress> busProgress(std::function<void()> onStop) = 0;

 protected:
  ~GioDesktop() = default;
};

}  // namespace Platform::Linux
