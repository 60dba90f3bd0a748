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

  // None when the menu would have no entry at all.
  std::optional<Menu> menu(MenuKind kind);

  void noop(const MenuItem* sender);
  void newFile(const MenuItem* sender);
  void openTerminal(const MenuItem* sender);
  void openWith(const MenuItem* sender);
  void copyPath(const MenuItem* sender);
  void cut(const MenuItem* sender);
  void paste(const MenuItem* sender);
  void imageAction(const MenuItem* sender);
  void sendToOmbrix(const MenuItem* sender);

  // Calls the entry point of the action; false for Action::none, which has none.
  bool perform(Action action, const MenuItem* sender);

  // Shows and logs an error: Actions::Failure by its description, any other by what().
  void report(const std::exception& error);

 private:
  // The selection as the controller holds it (lent, not copied), or else `folder` made to hold the
  // targeted folder, or nothing.
  const std::vector<std::filesystem::path>& targets(bool useSelection, std::vector<std::filesystem::path>& folder);
  static bool isDirectory(const std::filesystem::path& url);
  // Start failures arrive later, are logged and reported.
  void open(const std::vector<std::filesystem::path>& items, const std::string& withApp);
  // Starts Ombrix for a send that found it not running, and tells the user how the start went.
  void startOmbrix();
  // Replaces the clipboard's contents with `text`; a clipboard out of reach is reported.
  void putOnClipboard(const std::string& text);

  Platform::Desktop desktop_;
};
