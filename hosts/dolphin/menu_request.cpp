/*
 * Sorts Dolphin's clicked URLs into a request for the open folder's menu or for the selection's,
 * with a check that tells a click on empty space from one selected folder.
 */
#include "hosts/dolphin/menu_request.h"

#include <KFileItem>
#include <QMetaObject>
#include <QString>
#include <QWidget>

namespace DolphinHost {

bool isViewFolder(const KFileItem& folder, QWidget* widget) {
  if (folder.name() == QLatin1String(".")) return true;
  QWidget* window = widget != nullptr ? widget->window() : nullptr;
  // Looked up first, since invokeMethod logs a warning when the method does not exist.
  if (window == nullptr || window->metaObject()->indexOfMethod("isUrlOpen(QString)") < 0) return true;
  bool shown = true;
  if (!QMetaObject::invokeMethod(window, "isUrlOpen", Qt::DirectConnection, Q_RETURN_ARG(bool, shown),
                                 Q_ARG(QString, folder.url().toString())))
    return true;
  return shown;
}

std::optional<Hosts::Request> menuRequest(const QList<QUrl>& urls, bool viewFolder) {
  // Encoded, a URL keeps the bytes of a file name exactly as the file system has them.
  std::vector<std::string> uris;
  uris.reserve(size_t(urls.size()));
  for (const QUrl& url : urls) uris.push_back(url.toEncoded().toStdString());
  // An empty or longer list goes to selectionRequest even when viewFolder is set.
  if (viewFolder && uris.size() == 1) return Hosts::folderRequest(uris.front());
  return Hosts::selectionRequest(uris);
}

}  // namespace DolphinHost
