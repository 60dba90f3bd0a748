/*
 * Keeps one FinderSync for the process and builds the menus with it. A request first replaces the
 * controller's selection and folder, then asks the extension for the menu. One mutex covers
 * making, using and dropping the shared source, so requests run one at a time.
 */
#include "hosts/nautilus/menu_source.h"

#include <memory>
#include <mutex>

#include "extension/finder_sync.h"
#include "hosts/nautilus/idle_seam.h"
#include "platform/controller.h"
#include "platform/linux/workspace.h"

namespace NautilusHost {
namespace {


// The menu asks the workspace only for application names, which the Linux workspace reads from
// .desktop files with GIO alone.
class MenuSource {
 public:
  MenuSource()
      : workspace_(tasks_),
        extension_({controller_, workspace_, pasteboard_, alert_, main_, background_, tasks_}) {}

  std::optional<Menu> menu(MenuKind kind, std::optional<std::vector<std::filesystem::path>> selection,
                           std::filesystem::path target) {
    controller_ = Platform::FixedController(std::move(selection), std::move(target));
    return extension_.menu(kind);
  }

 private:
  // Members are built in this order and destroyed in reverse: workspace_ takes tasks_ and
  // extension_ takes the others, so extension_ must stay last.
  Platform::FixedController controller_{std::nullopt, std::nullopt};
  IdleTasks tasks_;
  Platform::Linux::Workspace workspace_;
  IdlePasteboard pasteboard_;
  IdleAlert alert_;
  IdleMainQueue main_;
  IdleBackground background_;
  FinderSync extension_;
};

std::mutex mutex;
std::unique_ptr<MenuSource> source;

}  // namespace

std::optional<Menu> buildMenu(MenuKind kind, std::optional<std::vector<std::filesystem::path>> selection,
                              std::filesystem::path target) {
  std::lock_guard lock(mutex);
  if (!source) source = std::make_unique<MenuSource>();
  return source->menu(kind, std::move(selection), std::move(target));
}

void releaseMenuSource() {
  std::lock_guard lock(mutex);
  // A request that comes after this makes a new source.
  source.reset();
}

}  // namespace NautilusHost
