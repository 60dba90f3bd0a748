#include "actions/templates.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

#include "actions/failure.h"
#include "actions/free_url.h"
#include "actions/place_item.h"
#include "actions/url_path.h"
#include "storage/paths.h"

namespace fs = std::filesystem;

namespace Actions {
namespace {

// The Finder's order of names: digit runs by value, case and width only breaking ties between
// otherwise equal names, the same on every machine whatever its locale. Built once; ICU
// collators are safe to use from several threads through their const interface.
const icu::Collator* finderOrder() {
  static const std::unique_ptr<icu::Collator> collator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return std::unique_ptr<icu::Collator>();
    made->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    made->setAttribute(UCOL_NORMALIZATION_MODE, UCOL_ON, status);  // NFD and NFC names alike
    made->setStrength(icu::Collator::TERTIARY);
    return U_SUCCESS(status) ? std::move(made) : std::unique_ptr<icu::Collator>();
  }();
  return collator.get();
}

// The same order without its tie-break on case, for sort keys.
const icu::Collator* caseBlindOrder() {
  static const std::unique_ptr<icu::Collator> collator = [] {
    const icu::Collator* full = finderOrder();
    std::unique_ptr<icu::Collator> made(full ? full->clone() : nullptr);
    if (made) made->setStrength(icu::Collator::SECONDARY);
    return made;
  }();
  return collator.get();
}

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

std::vector<fs::path> templates() {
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

  // One short sort key per name at secondary strength (everything but case), compared as bytes;
  // the full comparison only breaks ties between names that differ in case alone. This orders
  // exactly as full comparisons do, at a fraction of their cost.
  if (const icu::Collator* collator = finderOrder()) {
    struct Keyed {
      std::string key;
      icu::UnicodeString text;
      std::string name;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(names->size());
    const icu::Collator* primary = caseBlindOrder();
    for (std::string& name : *names) {
      Keyed entry{{}, icu::UnicodeString::fromUTF8(name), std::move(name)};
      uint8_t buffer[256];
      const int32_t length = primary ? primary->getSortKey(entry.text, buffer, sizeof buffer) : 0;
      if (length > int32_t(sizeof buffer)) {
        entry.key.resize(size_t(length));
        primary->getSortKey(entry.text, reinterpret_cast<uint8_t*>(entry.key.data()), length);
      } else {
        entry.key.assign(reinterpret_cast<const char*>(buffer), size_t(std::max(length, 0)));
      }
      keyed.push_back(std::move(entry));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [collator](const Keyed& a, const Keyed& b) {
      if (const int order = a.key.compare(b.key); order != 0) return order < 0;
      UErrorCode status = U_ZERO_ERROR;
      return collator->compare(a.text, b.text, status) == UCOL_LESS;
    });
    for (size_t i = 0; i < keyed.size(); ++i) (*names)[i] = std::move(keyed[i].name);
  } else {
    std::stable_sort(names->begin(), names->end());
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
  std::string wanted = "未命名";
  if (const std::string extension = baseAndExtension(lastComponent(from)).second; !extension.empty())
    wanted += "." + extension;

  fs::path made;
  try {
    // A template that is a symlink gives a copy of what it points at, never a second link to
    // the template that editing the new file would change.
    made = copyInto(fs::canonical(from), in, wanted);
  } catch (const std::system_error& error) {
    throw Failure("新建文件失败：" + error.code().message());
  }
  // Both times become now (Linux has no settable birth time; the copy's own is already now).
  ::utimensat(AT_FDCWD, made.c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
  return made;
}

}  // namespace Actions
