/*
 * Answers Dolphin's request for context menu actions: the clicked items become a request, the
 * request a menu, and the menu a batch of actions. The plugin follows the batch through a guarded
 * pointer and has it deleted when the next menu is built. An exception on the way ends as an empty
 * list.
 */
#include "hosts/dolphin/file_item_plugin.h"

#include <KFileItem>
#include <KFileItemListProperties>
#include <KPluginFactory>

#include <exception>

#include "hosts/common/menu_source.h"
#include "hosts/common/run_command.h"
#include "hosts/dolphin/menu_request.h"
#include "platform/escape_controls.h"
#include "storage/log.h"

K_PLUGIN_CLASS_WITH_JSON(TandrelFileItemPlugin, "tandrel.json")

TandrelFileItemPlugin::TandrelFileItemPlugin(QObject* parent, const QVariantList&)
    : KAbstractFileItemActionPlugin(parent) {
  Hosts::setHost("dolphin");
}

TandrelFileItemPlugin::~TandrelFileItemPlugin() {
  // An exception leaving a destructor would terminate Dolphin.
  try {
    Log::flush();
  } catch (...) {
  }
}

QList<QAction*> TandrelFileItemPlugin::actions(const KFileItemListProperties& items, QWidget* parentWidget) {
  // A crash or an escaping exception here would take Dolphin down: every failure is "no menu".
  try {
    return build(items, parentWidget);
  } catch (const std::exception& error) {
    qInfo("Tandrel: no menu: %s", Platform::escapeControls(error.what()).c_str());
  } catch (...) {
    qInfo("Tandrel: no menu");
  }
  return {};
}

QList<QAction*> TandrelFileItemPlugin::build(const KFileItemListProperties& items, QWidget* parentWidget) {
  // The previous menu has closed by the time Dolphin asks again.
  if (shown_) shown_->deleteLater();

  const KFileItemList list = items.items();
  // Only a single folder is ambiguous, so the window is not asked about a file or several items.
  const bool viewFolder =
      list.size() == 1 && list.first().isDir() && DolphinHost::isViewFolder(list.first(), parentWidget);
  auto request = DolphinHost::menuRequest(items.urlList(), viewFolder);
  if (!request) return {};
  const auto menu = Hosts::buildMenu(*request);
  if (!menu) return {};

  auto* batch = new DolphinHost::ActionBatch(parentWidget);
  batch->setParent(this);
  // Set before the walk, so a batch left half filled by an exception is still deleted by the next
  // call.
  shown_ = batch;
  const auto actions = Hosts::walk(*menu, std::make_shared<const Hosts::Request>(std::move(*request)), *batch);
  return QList<QAction*>(actions.begin(), actions.end());
}

#include "file_item_plugin.moc"
