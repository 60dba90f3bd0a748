#include "hosts/common/menu_source.h"

#include <sys/stat.h>

#include <memory>
#include <mutex>
#include <tuple>
#include <unordered_map>

#include "extension/finder_sync.h"
#include "hosts/common/idle_seam.h"
#include "platform/controller.h"
#include "platform/linux/workspace.h"
#include "storage/log.h"

namespace Hosts {
namespace {

// The extension's kind for the menu, given here and nowhere else in the hosts.
MenuKind extensionKind(MenuFor menu) { return menu == MenuFor::selection ? MenuKind::items : MenuKind::container; }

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

  // The workspace reads the whole application entry for an icon, several times the cost of the
  // rest of a menu; an editor's icon is asked for on every right-click, so it is kept until the
  // file changes.
  std::string icon(const std::string& application) {
    struct stat status {};
    if (::stat(application.c_str(), &status) != 0) return {};
    const Stamp stamp{status.st_ino, status.st_size, status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
    auto known = icons_.find(application);
    if (known != icons_.end() && known->second.first == stamp) return known->second.second;
    if (icons_.size() > 64) icons_.clear();
    return icons_.insert_or_assign(application, std::make_pair(stamp, workspace_.icon(application))).first->second.second;
  }

 private:
  Platform::FixedController controller_{std::nullopt, std::nullopt};
  IdleTasks tasks_;
  Platform::Linux::Workspace workspace_;
  IdlePasteboard pasteboard_;
  IdleAlert alert_;
  IdleMainQueue main_;
  IdleBackground background_;
  FinderSync extension_;
  using Stamp = std::tuple<ino_t, off_t, time_t, long>;
  std::unordered_map<std::string, std::pair<Stamp, std::string>> icons_;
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

void shutDown() noexcept {
  try {
    {
      std::lock_guard lock(mutex);
      source.reset();
    }
    Log::flush();
  } catch (...) {
  }
}

}  // namespace Hosts
