#pragma once

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "extension/menu.h"
#include "platform/desktop.h"

// The host-facing object: start-up, toolbar values, the menu and every action entry point.
// It keeps no state of its own; the desktop seam is what the host lends it. An action's
// sender is the chosen menu item, or null when the sender is missing or not a menu item.
class FinderSync {
 public:
  explicit FinderSync(Platform::Desktop desktop);

  static std::string toolbarItemName();
  static std::string toolbarItemToolTip();
  static MenuImage toolbarItemImage();

  // menu(for:): kind 0 is the items menu; 1, 2, 3 the folder, sidebar and toolbar menus.
  std::optional<Menu> menu(int kind);

  void noop(const MenuItem* sender);
  void newFile(const MenuItem* sender);
  void openTerminal(const MenuItem* sender);
  void openWith(const MenuItem* sender);
  void copyPath(const MenuItem* sender);
  void cut(const MenuItem* sender);
  void paste(const MenuItem* sender);
  void imageAction(const MenuItem* sender);
  void sendToOmbrix(const MenuItem* sender);

  // Calls the entry point named by a selector such as "newFile:"; false when there is none.
  bool perform(std::string_view action, const MenuItem* sender);

  // Shows and logs an error: Actions::Failure by its description, any other by what().
  void report(const std::exception& error);

 private:
  std::vector<std::filesystem::path> targets(bool useSelection);
  static bool isDirectory(const std::filesystem::path& url);
  void open(const std::vector<std::filesystem::path>& items, const std::string& withApp);  // open(_:withApp:)
  void openLaunching(const std::vector<std::filesystem::path>& items, const std::string& app);  // open(_:launching:)

  Platform::Desktop desktop_;
};
