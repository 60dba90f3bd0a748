#include "hosts/common/menu_source.h"

#include <sys/stat.h>

#include <mutex>
#include <tuple>
#include <unordered_map>

#include "extension/menu_builder.h"
#include "platform/linux/application_display.h"
#include "storage/log.h"
#include "storage/paths.h"

namespace Hosts {
namespace {

// The extension's kind for the menu, given here and nowhere else in the hosts.
MenuKind extensionKind(MenuFor menu) { return menu == MenuFor::selection ? MenuKind::items : MenuKind::container; }

std::mutex mutex;
bool started = false;

// The storage folder is prepared, and the start logged, on the first menu of the host's life.
void start() {
  if (started) return;
  Paths::ensure();
  Log::write("extension started");
  started = true;
}

// An application's icon reads its whole entry, several times the cost of the rest of a menu; an
// editor's icon is asked for on every right-click, so it is kept until the file changes.
using Stamp = std::tuple<ino_t, off_t, time_t, long>;
std::unordered_map<std::string, std::pair<Stamp, std::string>> icons;

}  // namespace

std::optional<Menu> buildMenu(const Request& request) {
  std::lock_guard lock(mutex);
  start();
  const MenuKind kind = extensionKind(request.menu);
  return MenuBuilder::buildMenu(
      MenuBuilder::readMenuInputs(kind, request.selection, Platform::Linux::applicationName));
}

std::string applicationIcon(const std::string& application) {
  std::lock_guard lock(mutex);
  struct stat status {};
  if (::stat(application.c_str(), &status) != 0) return {};
  const Stamp stamp{status.st_ino, status.st_size, status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
  auto known = icons.find(application);
  if (known != icons.end() && known->second.first == stamp) return known->second.second;
  if (icons.size() > 64) icons.clear();
  return icons.insert_or_assign(application, std::make_pair(stamp, Platform::Linux::applicationIcon(application)))
      .first->second.second;
}

void shutDown() noexcept {
  try {
    {
      std::lock_guard lock(mutex);
      icons.clear();
      started = false;
    }
    Log::flush();
  } catch (...) {
  }
}

}  // namespace Hosts
