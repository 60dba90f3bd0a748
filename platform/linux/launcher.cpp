#include "platform/linux/launcher.h"

#include <algorithm>
#include <iterator>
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
// The items of a start as text: a parsed path costs dozens of bytes a folder name, and a start
// may hold a selection of a quarter of a million items until it ends.
using ItemTexts = std::vector<std::string>;

bool isDesktopFile(const std::string& application) { return application.ends_with(".desktop"); }

std::string missing(const std::string& application) { return Tr::format(Tr::tr("没有这个应用：%s"), {application}); }

bool exists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

// GIO is loaded on the first launch, icon or reveal; a module that cannot be loaded is reported
// like any other failed start.
GioDesktop& gio() { return Platform::ownModule<GioDesktop>(); }

std::optional<std::string> startDesktopFile(const ItemTexts& items, const std::string& application) {
  if (!exists(application)) return missing(application);
  try {
    return gio().startDesktopFile(items, application);
  } catch (const std::exception& error) {
    return std::string(error.what());
  }
}

std::optional<std::string> startExecutable(ItemTexts items, const std::string& application) {
  const bool named = application.find('/') != std::string::npos;
  if (named ? !exists(application) : !findProgram(application)) return missing(application);
  const auto folder = namesTerminal(application) ? terminalFolder(items) : std::nullopt;
  std::vector<std::string> argv;
  argv.reserve(items.size() + 1);
  argv.push_back(application);
  if (!folder) std::move(items.begin(), items.end(), std::back_inserter(argv));
  // Resolved before the start (see startDetached), not in the folder the terminal starts in.
  const auto error = startDetached(argv, folder.value_or(std::filesystem::path()));
  if (!error) return std::nullopt;
  return Tr::format(Tr::tr("无法启动这个应用：%s：%s"), {application, *error});
}

std::optional<std::string> start(ItemTexts items, const std::string& application) {
  return isDesktopFile(application) ? startDesktopFile(items, application)
                                    : startExecutable(std::move(items), application);
}

}  // namespace

void Launcher::open(const Items& items, const std::string& application, Completion done) {
  ItemTexts texts;
  texts.reserve(items.size());
  for (const auto& item : items) texts.push_back(item.native());
  tasks_.start([texts = std::move(texts), application, done = std::move(done)]() mutable {
    auto error = start(std::move(texts), application);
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
