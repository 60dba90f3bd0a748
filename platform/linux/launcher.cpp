#include "platform/linux/launcher.h"

#include <string_view>

#include "platform/linux/child_process.h"
#include "platform/linux/entry_program.h"
#include "platform/linux/gio_desktop.h"
#include "platform/linux/terminals.h"
#include "platform/own_module.h"
#include "platform/translation.h"

namespace Platform::Linux {
namespace {

using Items = std::vector<std::filesystem::path>;

bool isDesktopFile(const std::string& application) { return application.ends_with(".desktop"); }

std::string missing(const std::string& application) { return Tr::format(Tr::tr("没有这个应用：%s"), {application}); }

bool exists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

// GIO is loaded on the first launch, icon or reveal; a module that cannot be loaded is reported
// like any other failed start.
GioDesktop& gio() { return Platform::ownModule<GioDesktop>(); }

std::optional<std::string> startDesktopFile(const Items& items, const std::string& application) {
  if (!exists(application)) return missing(application);
  try {
    return gio().startDesktopFile(items, application);
  } catch (const std::exception& error) {
    return std::string(error.what());
  }
}

std::optional<std::string> startExecutable(const Items& items, const std::string& application) {
  const bool named = application.find('/') != std::string::npos;
  if (named ? !exists(application) : !findProgram(application)) return missing(application);
  const auto folder = namesTerminal(application) ? terminalFolder(items) : std::nullopt;
  std::vector<std::string> argv{application};
  if (!folder)
    for (const auto& item : items) argv.push_back(item.string());
  // Resolved before the start (see startDetached), not in the folder the terminal starts in.
  const auto error = startDetached(argv, folder.value_or(std::filesystem::path()));
  if (!error) return std::nullopt;
  return Tr::format(Tr::tr("无法启动这个应用：%s：%s"), {application, *error});
}

std::optional<std::string> start(const Items& items, const std::string& application) {
  return isDesktopFile(application) ? startDesktopFile(items, application) : startExecutable(items, application);
}

}  // namespace

void Launcher::open(const Items& items, const std::string& application, Completion done) {
  tasks_.start([items, application, done = std::move(done)] {
    auto error = start(items, application);
    if (done) done(error);
  });
}

void Launcher::launch(const std::string& application, Completion done) { open({}, application, std::move(done)); }

bool revealsFrom(std::string_view host) { return host.empty() || host == "nautilus" || host == "dolphin"; }

std::optional<std::string> Launcher::reveal(const Items& items) {
  if (!reveals_) return std::nullopt;
  try {
    return gio().showItems(items);
  } catch (const std::exception& error) {
    return std::string(error.what());
  }
}

std::string Launcher::displayName(const std::string& application) { return applicationName(application); }

std::string Launcher::icon(const std::string& application) { return applicationIcon(application); }

}  // namespace Platform::Linux
