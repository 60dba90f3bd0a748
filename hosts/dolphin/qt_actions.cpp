#include "hosts/dolphin/qt_actions.h"

#include <QIcon>

#include <exception>

#include "hosts/dolphin/theme_icons.h"

namespace DolphinHost {

QString actionText(const std::string& title) {
  QString text = QString::fromStdString(title);
  text.replace(QLatin1Char('&'), QLatin1String("&&"));
  text.replace(QLatin1Char('\t'), QLatin1Char(' '));
  return text;
}

ActionBatch::ActionBatch(std::shared_ptr<const RunContext> context, ApplicationIcon applicationIcon, Failure failed,
                         QWidget* menuParent)
    : context_(std::move(context)),
      applicationIcon_(std::move(applicationIcon)),
      failed_(std::move(failed)),
      menuParent_(menuParent) {}

ActionBatch::~ActionBatch() {
  // A submenu belongs to its parent widget as a QObject; whichever goes first takes it along.
  for (const auto& submenu : submenus_) delete submenu.data();
}

QList<QAction*> ActionBatch::actionsFor(const Menu& menu) {
  QList<QAction*> actions;
  actions.reserve(int(menu.items.size()));
  for (const auto& item : menu.items) actions.append(actionFor(item));
  return actions;
}

QIcon ActionBatch::iconFor(const MenuItem& item) const {
  if (!item.image) return {};
  if (item.image->kind == MenuImage::Kind::symbol) {
    const char* name = themeIconName(item.image->name);
    return name != nullptr ? QIcon::fromTheme(QLatin1String(name)) : QIcon();
  }
  const std::string icon = applicationIcon_ ? applicationIcon_(item.image->name) : std::string();
  // fromTheme takes an absolute path as the image itself.
  return icon.empty() ? QIcon() : QIcon::fromTheme(QString::fromStdString(icon));
}

QAction* ActionBatch::actionFor(const MenuItem& item) {
  if (item.separator) {
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    return separator;
  }
  if (item.submenu) {
    auto* submenu = new QMenu(menuParent_.data());
    submenus_.emplace_back(submenu);
    submenu->setTitle(actionText(item.title));
    submenu->setIcon(iconFor(item));
    for (const auto& child : item.submenu->items) submenu->addAction(actionFor(child));
    return submenu->menuAction();
  }
  auto* action = new QAction(iconFor(item), actionText(item.title), this);
  if (!item.action.empty() && item.action != "noop:") {
    action->setData(int(choices_.size()));
    choices_.push_back(item.action + std::to_string(item.tag));
    connect(action, &QAction::triggered, this, &ActionBatch::chosen);
  }
  return action;
}

// Called from Dolphin's event loop: nothing may escape.
void ActionBatch::chosen() {
  try {
    const auto* action = qobject_cast<const QAction*>(sender());
    if (action == nullptr) return;
    const int index = action->data().toInt();
    if (index < 0 || size_t(index) >= choices_.size()) return;
    const std::string command = NautilusHost::tandrelCommand();
    if (auto error = NautilusHost::startDetached(NautilusHost::runArguments(command, choices_[size_t(index)], *context_)))
      if (failed_) failed_(QString::fromStdString("cannot start " + command + ": " + *error));
  } catch (const std::exception& error) {
    if (failed_) failed_(QString::fromStdString(error.what()));
  } catch (...) {
  }
}

}  // namespace DolphinHost
