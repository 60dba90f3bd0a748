#include "actions/templates.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <system_error>
#include <utility>

#include "actions/failure.h"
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

// A sort key per name: one pass over each name instead of one per comparison.
std::string sortKey(const icu::Collator& collator, const std::string& name) {
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(name);
  uint8_t small[256];
  int32_t length = collator.getSortKey(text, small, sizeof small);
  if (length <= int32_t(sizeof small)) return std::string(reinterpret_cast<char*>(small), size_t(length));
  std::string key(size_t(length), '\0');
  collator.getSortKey(text, reinterpret_cast<uint8_t*>(key.data()), length);
  return key;
}

// The extension is what follows the last "."; a name that is only a leading dot followed by
// text, or that ends in ".", has none (the whole name is its base).
std::pair<std::string, std::string> baseAndExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return {name, ""};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

// Whether anything is at the path, following symlinks: a dangling link counts as nothing.
bool somethingAt(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

std::vector<fs::path> templates() {
  Paths::ensure();
  struct Entry {
    fs::path url;
    std::string key;
  };
  std::vector<Entry> entries;
  std::error_code error;
  const icu::Collator* collator = finderOrder();
  for (fs::directory_iterator it(Paths::templates(), error), end; it != end; it.increment(error)) {
    std::string name = it->path().filename().string();
    if (name.starts_with('.')) continue;
    std::string key = collator ? sortKey(*collator, name) : name;
    entries.push_back({it->path(), std::move(key)});
  }
  if (error) return {};

  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
  std::vector<fs::path> urls;
  urls.reserve(entries.size());
  for (Entry& entry : entries) urls.push_back(std::move(entry.url));
  return urls;
}

fs::path freeURL(const fs::path& folder, const std::string& name) {
  fs::path candidate = folder / name;
  if (!somethingAt(candidate)) return candidate;
  const auto [base, extension] = baseAndExtension(name);
  for (unsigned long long n = 2;; ++n) {
    std::string numbered = base + " " + std::to_string(n);
    if (!extension.empty()) numbered += "." + extension;
    candidate = folder / numbered;
    if (!somethingAt(candidate)) return candidate;
  }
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
