#include "hosts/dolphin/qt_actions.h"

#include <QIcon>

#include "hosts/common/run_command.h"

namespace DolphinHost {
namespace {

// fromTheme takes an absolute path as the image itself.
QIcon iconOf(const Hosts::Entry& entry) {
  return entry.icon.empty() ? QIcon() : QIcon::fromTheme(QString::fromStdString(entry.icon));
}

}  // namespace

QString actionText(const std::string& title) {
  QString text = QString::fromStdString(Hosts::escapeMnemonics(title, '&'));
  text.replace(QLatin1Char('\t'), QLatin1Char(' '));
  return text;
}

ActionBatch::ActionBatch(QWidget* menuParent)
    : MenuAdapter({.icons = true, .separators = true}), menuParent_(menuParent) {}

// Qt reads the theme the desktop chose (Breeze under Plasma), themes it inherits from included.
Hosts::ThemeHasIcon ActionBatch::themeHasIcon() const {
  return [](const std::string& name) { return QIcon::hasThemeIcon(QString::fromStdString(name)); };
}

ActionBatch::~ActionBatch() {
  // A submenu belongs to its parent widget too; whichever goes first takes it along.
  for (const auto& submenu : submenus_) delete submenu.data();
}

QAction* ActionBatch::leaf(const Hosts::Entry& entry, std::unique_ptr<Hosts::Choice> choice) {
  auto* action = new QAction(iconOf(entry), actionText(entry.item.title), this);
  if (choice) {
    action->setData(int(choices_.size()));
    choices_.push_back(std::move(choice));
    connect(action, &QAction::triggered, this, &ActionBatch::chosen);
  }
  return action;
}

QAction* ActionBatch::parent(const Hosts::Entry& entry, std::vector<QAction*> children) {
  auto* submenu = new QMenu(menuParent_.data());
  submenus_.emplace_back(submenu);
  submenu->setTitle(actionText(entry.item.title));
  submenu->setIcon(iconOf(entry));
  for (QAction* child : children) submenu->addAction(child);
  return submenu->menuAction();
}

QAction* ActionBatch::separator(const std::string&) {
  auto* separator = new QAction(this);
  separator->setSeparator(true);
  return separator;
}

// Called from Dolphin's event loop; Hosts::run lets nothing escape.
void ActionBatch::chosen() {
  const auto* action = qobject_cast<const QAction*>(sender());
  if (action == nullptr) return;
  const int index = action->data().toInt();
  if (index >= 0 && size_t(index) < choices_.size()) Hosts::run(*choices_[size_t(index)]);
}

}  // namespace DolphinHost
