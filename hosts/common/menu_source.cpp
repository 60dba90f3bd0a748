#include "hosts/common/menu_source.h"

#include <memory>
#include <mutex>

#include "extension/finder_sync.h"
#include "hosts/common/idle_seam.h"
#include "platform/controller.h"
#include "platform/linux/workspace.h"

namespace Hosts {
namespace {

// The extension's number for the menu, given here and nowhere else in the hosts.
int extensionKind(MenuFor menu) { return menu == MenuFor::selection ? 0 : 1; }

// The menu asks the workspace only for application names, which the Linux workspace reads from
// .desktop files with GLib alone.
class MenuSource {
 public:
  MenuSource()
      : workspace_(tasks_),
        extension_({controller_, workspace_, pasteboard_, alert_, main_, background_, tasks_}) {}

  std::optional<Menu> menu(const Request& request) {
    std::optional<std::vector<std::filesystem::path>> selection;
    if (request.menu == MenuFor::selection) selection = request.selection;
    controller_ = Platform::FixedController(std::move(selection), request.target);
    return extension_.menu(extensionKind(request.menu));
  }

  std::string icon(const std::string& application) { return workspace_.icon(application); }

 private:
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

MenuSource& made() {
  if (!source) source = std::make_unique<MenuSource>();
  return *source;
}

}  // namespace

std::optional<Menu> buildMenu(const Request& request) {
  std::lock_guard lock(mutex);
  return made().menu(request);
}

std::string applicationIcon(const std::string& application) {
  std::lock_guard lock(mutex);
  return made().icon(application);
}

void releaseMenuSource() {
  std::lock_guard lock(mutex);
  source.reset();
}

}  // namespace Hosts
