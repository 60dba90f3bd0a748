#pragma once

#include <KAbstractFileItemActionPlugin>
#include <QPointer>
#include <QVariantList>

#include "hosts/dolphin/qt_actions.h"

// What Dolphin loads from kf6/kfileitemaction/tandrel.so (kf5/ on KF5) and asks for actions on
// every right-click, with the clicked items (the view's folder alone for a click on empty space).
// A menu's actions live until the next right-click asks again or the plugin goes away.
class TandrelFileItemPlugin : public KAbstractFileItemActionPlugin {
  Q_OBJECT

 public:
  TandrelFileItemPlugin(QObject* parent, const QVariantList& arguments);
  ~TandrelFileItemPlugin() override;

  QList<QAction*> actions(const KFileItemListProperties& items, QWidget* parentWidget) override;

 private:
  QList<QAction*> build(const KFileItemListProperties& items, QWidget* parentWidget);

  QPointer<DolphinHost::ActionBatch> shown_;
};
