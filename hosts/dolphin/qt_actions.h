#pragma once

#include <QAction>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "hosts/common/menu_walk.h"

namespace DolphinHost {

// The text a Qt menu shows as `title`: "&" marks a mnemonic there, so it is doubled, and a tab
// would start the shortcut column, so it shows as a space.
QString actionText(const std::string& title);

// The QActions of one right-click's menu, with the submenus they open: Dolphin shows icons and
// separators. Choosing an item with a choice starts `tandrel run` for it. Deleting the batch
// deletes its actions and submenus.
class ActionBatch final : public QObject, public Hosts::MenuAdapter<QAction*> {
  Q_OBJECT

 public:
  // Submenus are made as children of `menuParent`, as the menus around them are.
  explicit ActionBatch(QWidget* menuParent);
  ~ActionBatch() override;

  QAction* leaf(const Hosts::Entry& entry, std::unique_ptr<Hosts::Choice> choice) override;
  QAction* parent(const Hosts::Entry& entry, std::vector<QAction*> children) override;
  QAction* separator(const std::string& name) override;
  Hosts::ThemeHasIcon themeHasIcon() const override;

 private Q_SLOTS:
  void chosen();

 private:
  QPointer<QWidget> menuParent_;
  std::vector<std::unique_ptr<Hosts::Choice>> choices_;  // by the index in each action's data
  std::vector<QPointer<QMenu>> submenus_;
};

}  // namespace DolphinHost
