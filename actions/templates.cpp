#include "actions/templates.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <system_error>

#include "actions/failure.h"
#include "actions/free_url.h"
#include "actions/name_order.h"
#include "actions/place_item.h"
#include "actions/url_path.h"
#include "platform/own_module.h"
#include "platform/translation.h"
#include "storage/paths.h"

namespace fs = std::filesystem;

namespace Actions {
namespace {

// The names of the visible entries directly in a folder, or nothing when it cannot be listed.
std::optional<std::vector<std::string>> visibleNames(const fs::path& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return std::nullopt;
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (!entry) break;
    if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);  // also skips "." and ".."
  }
  const bool failed = errno != 0;
  ::closedir(dir);
  if (failed) return std::nullopt;
  return names;
}

}  // namespace

std::vector<fs::path> templates(std::size_t first) {
  // Paths::ensure changes nothing while the folder lists a visible entry, so it is only run
  // (and the folder listed again) when the first listing fails or shows none: one listing per
  // menu instead of two, with the same outcome.
  const fs::path folder = Paths::templates();
  std::optional<std::vector<std::string>> names = visibleNames(folder);
  if (!names || names->empty()) {
    Paths::ensure();
    names = visibleNames(folder);
    if (!names) return {};
  }

  if (names->size() > 1 || names->size() > first) {
    try {
      Platform::ownModule<NameOrder>().keepFirst(*names, first);
    } catch (const std::exception&) {
      std::stable_sort(names->begin(), names->end());  // without the module, at least a fixed order
      if (names->size() > first) names->resize(first);
    }
  }
  std::vector<fs::path> urls;
  urls.reserve(names->size());
  std::string prefix = folder.string();
  if (prefix.empty() || prefix.back() != '/') prefix += '/';
  // Joined as text: appending to a path copies its whole list of components each time.
  for (const std::string& name : *names) urls.emplace_back(prefix + name);
  return urls;
}

fs::path newFile(const fs::path& from, const fs::path& in) {
  // TRANSLATORS: the name of a new file made from a template, before its extension.
  std::string wanted = Tr::tr("未命名");
  // An extension holding a line feed or another control character is no real extension, and
  // would carry that character into the new file's name.
  const std::string extension = baseAndExtension(lastComponent(from)).second;
  const bool plain = std::none_of(extension.begin(), extension.end(),
                                  [](unsigned char c) { return c < 0x20 || c == 0x7F; });
  if (!extension.empty() && plain) wanted += "." + extension;

  fs::path made;
  try {
    // A template that is a symlink gives a copy of what it points at, never a second link to
    // the template that editing the new file would change.
    made = copyInto(fs::canonical(from), in, wanted);
  } catch (const std::system_error& error) {
    throw Failure(Tr::format(Tr::tr("新建文件失败：%s"), {error.code().message()}));
  }
  // Both times become now (Linux has no settable birth time; the copy's own is already now).
  ::utimensat(AT_FDCWD, made.c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
  return made;
}

}  // namespace Actions
