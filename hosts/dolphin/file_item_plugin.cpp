#include "hosts/dolphin/file_item_plugin.h"

#include <KFileItem>
#include <KFileItemListProperties>
#include <KPluginFactory>

#include <exception>

#include "hosts/dolphin/menu_request.h"
#include "hosts/nautilus/idle_seam.h"
#include "hosts/nautilus/menu_source.h"
#include "platform/linux/workspace.h"
#include "storage/log.h"

K_PLUGIN_CLASS_WITH_JSON(TandrelFileItemPlugin, "tandrel.json")

namespace {

// Editors show with the icon their .desktop file names.
std::string applicationIcon(const std::string& application) {
  static NautilusHost::IdleTasks tasks;
  static Platform::Linux::Workspace workspace(tasks);
  return workspace.icon(application);
}

}  // namespace

TandrelFileItemPlugin::TandrelFileItemPlugin(QObject* parent, const QVariantList&)
    : KAbstractFileItemActionPlugin(parent) {}

TandrelFileItemPlugin::~TandrelFileItemPlugin() {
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
    qInfo("Tandrel: no menu: %s", error.what());
  } catch (...) {
    qInfo("Tandrel: no menu");
  }
  return {};
}

QList<QAction*> TandrelFileItemPlugin::build(const KFileItemListProperties& items, QWidget* parentWidget) {
  // The previous menu has closed by the time Dolphin asks again.
  if (shown_) shown_->deleteLater();

  const KFileItemList list = items.items();
  const bool viewFolder =
      list.size() == 1 && list.first().isDir() && DolphinHost::isViewFolder(list.first(), parentWidget);
  const auto request = DolphinHost::menuRequest(items.urlList(), viewFolder);
  if (!request) return {};

  auto selection = request->kind == 0 ? std::optional(request->selection) : std::nullopt;
  const auto menu = NautilusHost::buildMenu(request->kind, std::move(selection), request->target);
  if (!menu) return {};

  auto context = std::make_shared<DolphinHost::RunContext>();
  context->kind = request->kind;
  context->target = request->target;
  context->selection = request->selection;
  auto* batch = new DolphinHost::ActionBatch(
      std::move(context), applicationIcon,
      [this](const QString& message) {
        Log::write("error: " + message.toStdString());
        Q_EMIT error(message);
      },
      parentWidget);
  batch->setParent(this);
  shown_ = batch;
  return batch->actionsFor(*menu);
}

#include "file_item_plugin.moc"
