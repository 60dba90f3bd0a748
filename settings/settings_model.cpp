/*
 * Keeps the window's copy of the settings and routes every edit through the settings store. The
 * setters wrap their edit in a function for change(), which lets the store apply it, reads the
 * file again and turns the outcome into a message or nullopt. The copy in config_ is therefore
 * replaced only by reload(), never edited directly.
 */
#include "settings/settings_model.h"

#include <algorithm>
#include <filesystem>
#include <iterator>

#include "platform/installed_application.h"
#include "platform/linux/application_display.h"
#include "platform/translation.h"
#include "storage/config_store.h"
#include "storage/paths.h"

namespace Settings {

// The table is built once and stays put, so callers may keep pointers to its elements. Its texts
// stay message ids, and the language is chosen when they are shown.
const std::vector<Section>& sections() {
  static const std::vector<Section> all = {
      {"showNewFile", &Config::showNewFile, Tr::trNoop("新建文件"),
       Tr::trNoop("用模板文件夹里的文件在当前文件夹新建文件。")},
      {"showTerminal", &Config::showTerminal, Tr::trNoop("在这里打开终端"),
       Tr::trNoop("在当前文件夹打开所选的终端。")},
      {"showOpenWith", &Config::showOpenWith, Tr::trNoop("用…打开"),
       Tr::trNoop("用“应用程序”页列出的编辑器打开所选项目。")},
      {"showCopyPath", &Config::showCopyPath, Tr::trNoop("拷贝路径"),
       Tr::trNoop("把所选项目的路径以四种写法之一拷贝到剪贴板。")},
      {"showCutPaste", &Config::showCutPaste, Tr::trNoop("剪切和粘贴"),
       Tr::trNoop("记下所选项目，之后移动到另一个文件夹。")},
      {"showImageTools", &Config::showImageTools, Tr::trNoop("图片"),
       Tr::trNoop("转换、缩小、导出图片，或拷贝图片的尺寸和 Base64 文本。")},
      {"showOmbrix", &Config::showOmbrix, Tr::trNoop("发送到 Ombrix"),
       Tr::trNoop("把所选项目导入 Ombrix 的资料库（装有 Ombrix 时显示）。")},
  };
  return all;
}

// An empty path, as when no terminal is set, gives an empty name and counts as not installed.
Application describe(const std::string& path) {
  Application application;
  application.path = path;
  application.installed = !path.empty() && Platform::applicationInstalled(path);
  application.name = path.empty() ? std::string() : Platform::Linux::applicationName(path);
  application.icon = Platform::Linux::applicationIcon(path);
  return application;
}

void Model::reload() {
  if (const auto problem = ConfigStore::problem()) {
    problem_ = Tr::format(Tr::tr("设置文件“%s”读不出来：%s"), {Paths::config().string(), *problem});
  } else {
    problem_.reset();
  }
  config_ = ConfigStore::loadAfresh();
}

std::optional<std::string> Model::change(const std::function<void(Config&)>& edit, bool force) {
  const ConfigStore::Change outcome = ConfigStore::change(edit, force);
  // Read again before the outcome is examined, so that problem_ and config_ describe the file as
  // it is now, even after a failed save.
  reload();
  switch (outcome) {
    case ConfigStore::Change::saved: return std::nullopt;
    case ConfigStore::Change::busy: return Tr::tr("设置正被别处修改，这次没有保存。请稍后再试。");
    case ConfigStore::Change::unreadable:
      // The file may have been repaired between the attempt and the reload; problem_ is then empty
      // and the general text serves.
      return problem_.value_or(Tr::tr("设置文件读不出来，这次没有保存。"));
    case ConfigStore::Change::failed: break;
  }
  return Tr::format(Tr::tr("设置无法写入“%s”。"), {Paths::config().string()});
}

std::optional<std::string> Model::setSection(const Section& section, bool on) {
  return change([&](Config& config) { config.*(section.field) = on; });
}

std::optional<std::string> Model::setTerminal(const std::string& path) {
  return change([&](Config& config) { config.terminal = path; });
}

std::optional<std::string> Model::addEditor(const std::string& path) {
  // The menu would list an editor twice; adding one already in the list leaves the list as it is.
  return change([&](Config& config) {
    if (std::find(config.editors.begin(), config.editors.end(), path) == config.editors.end())
      config.editors.push_back(path);
  });
}

namespace {

// Where the entry the user meant is in a list that may have changed since it was shown.
std::optional<std::size_t> placeOf(const std::vector<std::string>& editors, std::size_t index, const std::string& path) {
  // The shown place wins while it still holds the path, which tells repeats apart. If the list was
  // a, b, c and has become b, c, then index 2 for c is past the end and the search finds it at 1.
  if (index < editors.size() && editors[index] == path) return index;
  const auto found = std::find(editors.begin(), editors.end(), path);
  if (found == editors.end()) return std::nullopt;
  return static_cast<std::size_t>(std::distance(editors.begin(), found));
}

}  // namespace

std::optional<std::string> Model::removeEditor(std::size_t index, const std::string& path) {
  return change([&](Config& config) {
    if (const auto place = placeOf(config.editors, index, path))
      config.editors.erase(config.editors.begin() + static_cast<std::ptrdiff_t>(*place));
  });
}

std::optional<std::string> Model::moveEditor(std::size_t index, const std::string& path, int by) {
  return change([&](Config& config) {
    const auto place = placeOf(config.editors, index, path);
    if (!place) return;
    // Signed, so that moving the first entry up gives -1 and is refused instead of wrapping to a
    // huge index.
    const long to = static_cast<long>(*place) + by;
    if (to < 0 || to >= static_cast<long>(config.editors.size())) return;
    std::swap(config.editors[*place], config.editors[static_cast<std::size_t>(to)]);
  });
}

std::optional<std::string> Model::startFromDefaults() {
  // The edit itself changes nothing; `force` is what matters, and no other caller passes it.
  return change([](Config&) {}, true);
}

std::vector<Application> Model::editors() const {
  std::vector<Application> shown;
  for (const std::string& path : config_.editors) shown.push_back(describe(path));
  return shown;
}

}  // namespace Settings
