#pragma once

#include <QList>
#include <QUrl>

#include <filesystem>
#include <optional>
#include <vector>

class KFileItem;
class QWidget;

namespace DolphinHost {

// What a right-click asks for, in the extension's terms.
struct MenuRequest {
  int kind = 0;  // 0 the items menu, 1 the folder's menu
  std::filesystem::path target;
  std::vector<std::filesystem::path> selection;  // empty for the folder's menu
};

// The path of a file: URL on this machine; none for any other URL (trash:/, recentlyused:/,
// remote KIO locations, file://host/…).
std::optional<std::filesystem::path> localPath(const QUrl& url);

// KF5 Dolphin passes the view's own folder as the only item for a click on empty space, which
// looks much like one selected folder. It is the view's folder when it is the folder listing's
// own entry, named "." (Dolphin's usual case), or when the window around `widget` says that it
// shows the folder (Dolphin's main window answers isUrlOpen), or when the window does not tell.
bool isViewFolder(const KFileItem& folder, QWidget* widget);

// The view's folder asks for the folder's menu; any other items for the items menu, whose target
// is the folder of the first item. None when there is no item or any item is not a local file.
std::optional<MenuRequest> menuRequest(const QList<QUrl>& urls, bool viewFolder);

}  // namespace DolphinHost
