#pragma once

#include <QAction>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "extension/menu.h"
#include "hosts/nautilus/run_command.h"

namespace DolphinHost {

using NautilusHost::RunContext;

// The text a Qt menu shows as `title`: "&" marks a mnemonic there, so it is doubled, and a tab
// would start the shortcut column, so it shows as a space.
QString actionText(const std::string& title);

// The QActions of one right-click's menu, with the submenus they open. Titles, order, separators
// and submenus are those of the menu; symbols show as icons of the desktop's icon theme and
// editors with their own icons. Choosing an item that has an action starts `tandrel run` with
// that action and tag; a failed start goes to `failed`. Deleting the batch deletes its actions
// and submenus.
class ActionBatch : public QObject {
  Q_OBJECT

 public:
  // The icon of an application named by path: an icon name or an image path; empty for none.
  using ApplicationIcon = std::function<std::string(const std::string& application)>;
  using Failure = std::function<void(const QString& message)>;

  ActionBatch(std::shared_ptr<const RunContext> context, ApplicationIcon applicationIcon, Failure failed,
              QWidget* menuParent);
  ~ActionBatch() override;

  // The menu's top entries; every action and submenu belongs to the batch.
  QList<QAction*> actionsFor(const Menu& menu);

 private Q_SLOTS:
  void chosen();

 private:
  QAction* actionFor(const MenuItem& item);
  QIcon iconFor(const MenuItem& item) const;

  std::shared_ptr<const RunContext> context_;
  ApplicationIcon applicationIcon_;
  Failure failed_;
  QPointer<QWidget> menuParent_;
  std::vector<std::string> choices_;  // "ACTION:TAG" of each item that runs, by the index in its data
  std::vector<QPointer<QMenu>> submenus_;
};

}  // namespace DolphinHost
