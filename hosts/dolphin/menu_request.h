#pragma once

#include <QList>
#include <QUrl>

#include <optional>

#include "hosts/common/menu_request.h"

class KFileItem;
class QWidget;

namespace DolphinHost {

// KF5 Dolphin passes the view's own folder as the only item for a click on empty space, which
// looks much like one selected folder. It is the view's folder when it is the folder listing's
// own entry, named "." (Dolphin's usual case), or when the window around `widget` says that it
// shows the folder (Dolphin's main window answers isUrlOpen), or when the window does not tell.
bool isViewFolder(const KFileItem& folder, QWidget* widget);

// The view's folder asks for the folder's menu; any other items for the menu of the selection.
// None when there is no item or any item is not a local file.
std::optional<Hosts::Request> menuRequest(const QList<QUrl>& urls, bool viewFolder);

}  // namespace DolphinHost
