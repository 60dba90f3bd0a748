#include "hosts/dolphin/menu_request.h"

#include <KFileItem>
#include <QByteArray>
#include <QMetaObject>
#include <QString>
#include <QWidget>

namespace DolphinHost {

std::optional<std::filesystem::path> localPath(const QUrl& url) {
  if (!url.isLocalFile() || !url.host().isEmpty()) return std::nullopt;
  // The encoded path decoded as bytes keeps the name's bytes exactly as the file system has them.
  std::string path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) return std::nullopt;
  while (path.size() > 1 && path.back() == '/') path.pop_back();  // "/a/b/" is "/a/b"; "/" stays
  return path;
}

bool isViewFolder(const KFileItem& folder, QWidget* widget) {
  if (folder.name() == QLatin1String(".")) return true;
  QWidget* window = widget != nullptr ? widget->window() : nullptr;
  if (window == nullptr || window->metaObject()->indexOfMethod("isUrlOpen(QString)") < 0) return true;
  bool shown = true;
  if (!QMetaObject::invokeMethod(window, "isUrlOpen", Qt::DirectConnection, Q_RETURN_ARG(bool, shown),
                                 Q_ARG(QString, folder.url().toString())))
    return true;
  return shown;
}

std::optional<MenuRequest> menuRequest(const QList<QUrl>& urls, bool viewFolder) {
  if (urls.isEmpty()) return std::nullopt;
  MenuRequest request;
  for (const QUrl& url : urls) {
    auto path = localPath(url);
    if (!path) return std::nullopt;
    request.selection.push_back(std::move(*path));
  }
  if (viewFolder && request.selection.size() == 1) {
    request.kind = 1;
    request.target = request.selection.front();
    request.selection.clear();
  } else {
    request.kind = 0;
    request.target = request.selection.front().parent_path();
  }
  return request;
}

}  // namespace DolphinHost
