#include "actions/cut_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <system_error>

#include "actions/failure.h"
#include "actions/place_item.h"
#include "actions/url_path.h"
#include "platform/file_io.h"
#include "platform/translation.h"
#include "storage/json_text.h"
#include "storage/log.h"
#include "storage/paths.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace Actions {
namespace {

// A path that is not UTF-8 cannot be JSON text. It is kept as a file URL whose bytes outside
// letters, digits, "-._~/" are %XX escapes: lossless, pure ASCII, and, not being an absolute
// path, passed over by any reader that only knows plain paths.
constexpr std::string_view urlScheme = "file://";

std::string fileURL(const std::string& path) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string url(urlScheme);
  url.reserve(urlScheme.size() + 3 * path.size());
  for (const unsigned char c : path) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      url += char(c);
    } else {
      url += '%';
      url += hex[c >> 4];
      url += hex[c & 15];
    }
  }
  return url;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The path a file URL of ours names; empty when it is not one.
std::string pathOfURL(std::string_view url) {
  url.remove_prefix(urlScheme.size());
  std::string path;
  for (size_t i = 0; i < url.size(); ++i) {
    if (url[i] != '%') {
      path += url[i];
      continue;
    }
    const int high = i + 1 < url.size() ? hexValue(url[i + 1]) : -1;
    const int low = i + 2 < url.size() ? hexValue(url[i + 2]) : -1;
    if (high < 0 || low < 0) return {};
    path += char(high * 16 + low);
    i += 2;
  }
  return path;
}

// The written form of the urls that `keep` marks: compact, UTF-8 as is, every "/" as "\/".
// Empty when it would pass the limit.
std::string encode(const std::vector<fs::path>& urls, const std::vector<bool>& keep) {
  std::string text = "[";
  for (size_t i = 0; i < urls.size(); ++i) {
    if (!keep[i]) continue;
    std::string element;
    try {
      element = json(urlPath(urls[i])).dump(-1, ' ', false, json::error_handler_t::strict);
    } catch (const json::exception&) {
      element = json(fileURL(urlPath(urls[i]))).dump();
    }
    if (text.size() > 1) text += ',';
    text += JsonText::escapeSlashes(element);
    if (text.size() >= cutListLimit) return {};
  }
  text += ']';
  return text;
}

std::string encode(const std::vector<fs::path>& urls) { return encode(urls, std::vector<bool>(urls.size(), true)); }

// Accepts exactly one array of strings and stops at the first thing that is not, so neither
// deep nesting nor a long wrong file costs more than reading it once.
class StringArray : public json::json_sax_t {
 public:
  std::vector<std::string> strings;

  bool null() override { return false; }
  bool boolean(bool) override { return false; }
  bool number_integer(number_integer_t) override { return false; }
  bool number_unsigned(number_unsigned_t) override { return false; }
  bool number_float(number_float_t, const string_t&) override { return false; }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return false; }
  bool key(string_t&) override { return false; }
  bool end_object() override { return false; }
  bool string(string_t& value) override {
    if (!open_) return false;
    strings.push_back(std::move(value));
    return true;
  }
  bool start_array(std::size_t) override { return !std::exchange(open_, true); }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  bool open_ = false;
};

// The items a list file names that still exist, in stored order.
std::vector<fs::path> itemsIn(const fs::path& file) {
  std::vector<fs::path> items;
  for (std::string& path : storedCutPaths(file))
    if (Platform::FileIO::somethingAt(path)) items.emplace_back(std::move(path));
  return items;
}

// A paste takes the list away as ".cut.json-PID-N.pasting", and while it copies a folder across
// file systems it notes that copy's hidden temporary in ".cut.json-PID-N.copying", so that a
// later paste can clean up after one that was killed, and the menu can offer its list again.
constexpr std::string_view claimPrefix = ".cut.json-";
constexpr std::string_view claimSuffix = ".pasting";
constexpr std::string_view noteSuffix = ".copying";

// Takes the cut list away for one paste: renamed in one step, so that of two pastes at once
// only one gets it and the other finds no list. Empty when there is no list. Anything but a file
// there is no list, and is left where it is.
fs::path claimList() {
  struct stat info {};
  if (::lstat(Paths::cut().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  static std::atomic<unsigned> counter{0};
  const fs::path claim = Paths::root() / (std::string(claimPrefix) + std::to_string(::getpid()) + "-" +
                                          std::to_string(counter++) + std::string(claimSuffix));
  if (::rename(Paths::cut().c_str(), claim.c_str()) == 0) return claim;
  return {};
}

fs::path noteOf(const fs::path& claim) {
  std::string name = claim.filename().string();
  name.resize(name.size() - claimSuffix.size());
  return claim.parent_path() / (name + std::string(noteSuffix));
}

// The process that made a claim or note named ".cut.json-PID-N<suffix>", when the name is one.
std::optional<pid_t> claimant(std::string_view name, std::string_view suffix) {
  if (!name.starts_with(claimPrefix) || !name.ends_with(suffix)) return std::nullopt;
  name.remove_prefix(claimPrefix.size());
  name.remove_suffix(suffix.size());
  const size_t dash = name.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash > 9) return std::nullopt;
  pid_t pid = 0;
  for (const char c : name.substr(0, dash)) {
    if (c < '0' || c > '9') return std::nullopt;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

time_t changedAt(const fs::path& file) {
  struct stat info {};
  return ::lstat(file.c_str(), &info) == 0 ? info.st_mtime : 0;
}

// Cleans up after pastes whose process is gone: the hidden copy each was making is removed, and
// the newest unfinished list is put back unless a newer cut has replaced it since.
void recoverInterruptedPastes() {
  const fs::path root = Paths::root();
  DIR* folder = ::opendir(root.c_str());
  if (!folder) return;
  std::vector<fs::path> claims, notes;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view name = entry->d_name;
    if (const auto pid = claimant(name, claimSuffix); pid && claimAbandoned(*pid)) claims.push_back(root / name);
    if (const auto pid = claimant(name, noteSuffix); pid && claimAbandoned(*pid)) notes.push_back(root / name);
  }
  ::closedir(folder);

  for (const fs::path& note : notes) {
    const Platform::FileIO::WholeFile copy = Platform::FileIO::readWhole(note, 64 << 10);
    if (copy.ok() && removeLeftover(copy.bytes))
      Log::write("paste: removed the unfinished copy " + copy.bytes + " of an interrupted paste");
    ::unlink(note.c_str());
  }
  std::sort(claims.begin(), claims.end(),
            [](const fs::path& a, const fs::path& b) { return changedAt(a) > changedAt(b); });
  for (const fs::path& claim : claims) {
    if (::link(claim.c_str(), Paths::cut().c_str()) == 0)
      Log::write("paste: put back the cut list of an interrupted paste");
    else
      Log::write("paste: dropped the cut list of an interrupted paste, a newer one is there");
    ::unlink(claim.c_str());
  }
}

// The items a stopped paste did not reach stay cut: its claim, now naming only them, becomes the
// list again, unless a newer cut has made one meanwhile (link(2) never replaces).
void keepCut(const fs::path& claim, const std::vector<fs::path>& rest) {
  const std::string text = encode(rest);
  if (text.empty()) {
    Log::write("paste: could not keep the items not pasted cut: their list passes 64 MiB");
  } else if (const int error = Platform::FileIO::saveAtomically(claim, text, 0600)) {
    Log::write("paste: could not keep the items not pasted cut: " + std::error_code(error, std::generic_category()).message());
  } else if (::link(claim.c_str(), Paths::cut().c_str()) != 0) {
    Log::write("paste: the items not pasted are no longer cut, a newer cut list is there");
  }
}

// Standardised: "." and ".." resolved, repeated and trailing "/" dropped.
std::string standardised(const fs::path& url) {
  return isStandardised(url.native()) ? url.native() : urlPath(url.lexically_normal());
}

// Whether two paths name the same folder, by identity: a folder reached through a second
// mount or a symlink is still the same folder.
bool sameFolder(const fs::path& a, const fs::path& b) {
  struct stat first {}, second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && S_ISDIR(first.st_mode) &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Empties a list that could not be removed (a folder closed to us, the file still ours), so
// that it reads as no list. Whether no older list is left: anything but a file there (a
// folder, a FIFO) never was one.
bool dropOlderList() {
  if (::unlink(Paths::cut().c_str()) == 0 || errno == ENOENT) return true;
  struct stat there {};
  if (::stat(Paths::cut().c_str(), &there) != 0 || !S_ISREG(there.st_mode)) return true;
  const int fd = ::open(Paths::cut().c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  const bool emptied = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0;
  ::close(fd);
  return emptied;
}

// Saves the list, or says why not, dropping the older one (so that a paste never moves what an
// earlier cut named) and saying when that could not be done either.
void save(const std::string& text) {
  std::string why;
  if (text.empty()) {
    why = Tr::tr("要剪切的路径太多，超过了 64 MiB");
  } else if (const int error = Platform::FileIO::saveAtomically(Paths::cut(), text, 0600)) {
    why = std::error_code(error, std::generic_category()).message();
  } else {
    return;
  }
  if (!dropOlderList())
    throw Failure(Tr::format(Tr::tr("剪切失败：%s；上次剪切的列表没能清掉，粘贴仍会移动那些文件"), {why}));
  throw Failure(Tr::format(Tr::tr("剪切失败：%s"), {why}));
}

}  // namespace

std::optional<pid_t> claimingProcess(std::string_view name) { return claimant(name, claimSuffix); }

bool claimAbandoned(pid_t pid) { return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH; }

std::vector<std::string> storedCutPaths(const fs::path& file) {
  // Only a regular file of sensible size is read: a FIFO put in its place must not hang the menu.
  const Platform::FileIO::WholeFile list = Platform::FileIO::readWhole(file, cutListLimit);
  if (!list.ok()) return {};
  StringArray strings;
  if (!json::sax_parse(list.bytes, &strings)) return {};

  std::vector<std::string> paths;
  for (std::string& path : strings.strings) {
    if (path.starts_with(urlScheme)) path = pathOfURL(path);
    // Only absolute paths are ours; a NUL would cut the path short at the system call.
    if (!path.starts_with('/') || path.find('\0') != std::string::npos) continue;
    paths.push_back(std::move(path));
  }
  return paths;
}

std::size_t setCut(const std::vector<fs::path>& urls) {
  // Each path once, the first time it comes, told by its standardised form; the paths themselves
  // are not copied, as a long selection costs hundreds of bytes a path.
  std::vector<std::string> forms;
  forms.reserve(urls.size());
  for (const fs::path& url : urls) {
    forms.push_back(standardised(url));
    // The root cannot be moved anywhere; a paste would only fail on it later.
    if (forms.back() == "/") throw Failure(Tr::tr("“/”不能剪切"));
  }
  std::vector<size_t> order(urls.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return forms[a] < forms[b]; });
  std::vector<bool> keep(urls.size(), true);
  size_t kept = urls.size();
  for (size_t i = 1; i < order.size(); ++i)
    if (forms[order[i]] == forms[order[i - 1]]) {
      keep[order[i]] = false;
      --kept;
    }
  std::vector<std::string>().swap(forms);

  std::error_code ignored;
  fs::create_directories(Paths::root(), ignored);
  // It names the user's files: readable by the user alone.
  save(encode(urls, keep));
  return kept;
}

std::vector<fs::path> cutItems() { return itemsIn(Paths::cut()); }

void clearCut() {
  std::error_code ignored;
  fs::remove(Paths::cut(), ignored);
}

std::vector<fs::path> paste(const fs::path& into, Platform::Progress* progress) {
  // Whatever happens, the list is forgotten: failed items are not kept for a retry. A new cut
  // made while this paste runs is a new list and stays.
  recoverInterruptedPastes();
  struct Claim {
    fs::path file = claimList();
    ~Claim() {
      if (file.empty()) return;
      ::unlink(noteOf(file).c_str());
      ::unlink(file.c_str());
    }
  } claim;
  const std::vector<fs::path> items = claim.file.empty() ? std::vector<fs::path>{} : itemsIn(claim.file);

  const std::string destination = standardised(into);
  std::vector<fs::path> pasted;
  std::string problems;
  const auto problem = [&](const std::string& text) {
    // TRANSLATORS: between two problems of one paste.
    if (!problems.empty()) problems += Tr::tr("；");
    problems += text;
  };

  // The copy a move across file systems is making, noted for whoever finds this paste killed.
  const TemporaryNote note = [&](const fs::path& temporary) {
    Platform::FileIO::saveAtomically(noteOf(claim.file), urlPath(temporary), 0600);
  };
  const char* intoItself = Tr::tr("“%s”不能移进它自己里面");
  const char* what = Tr::tr("粘贴");
  size_t done = 0;
  for (; done < items.size(); ++done) {
    const fs::path& item = items[done];
    if (progress) {
      if (progress->stopRequested()) break;
      progress->advance(what, done, items.size());
    }
    const std::string standardItem = standardised(item);
    const std::string name = lastComponent(standardItem);
    const fs::path parent = fs::path(standardItem).parent_path();
    if (standardised(parent) == destination || sameFolder(parent, into)) {
      pasted.push_back(item);
    } else if (destination == standardItem || destination.starts_with(standardItem + "/")) {
      problem(Tr::format(intoItself, {name}));
    } else {
      try {
        pasted.push_back(moveInto(item, into, name, note));
      } catch (const IntoItself&) {
        problem(Tr::format(intoItself, {name}));
      } catch (const MoveNotFinished& error) {
        problem(Tr::format(Tr::tr("“%s”：%s，完整的一份在“%s”"), {name, error.code().message(), urlPath(error.whole)}));
      } catch (const CopyFailed& error) {
        // Inside a folder, the item that stopped the copy is named, as "folder/pipe".
        const fs::path inside = fs::path(standardised(error.item)).lexically_relative(standardItem);
        const std::string shown = inside.empty() || inside == "." ? name : urlPath(fs::path(name) / inside);
        problem(Tr::format(Tr::tr("“%s”：%s"), {shown, error.code().message()}));
      } catch (const std::system_error& error) {
        problem(Tr::format(Tr::tr("“%s”：%s"), {name, error.code().message()}));
      }
      ::unlink(noteOf(claim.file).c_str());
    }
  }

  if (progress) {
    if (done == items.size()) progress->advance(what, done, items.size());
    if (!problems.empty()) progress->failed(Tr::format(Tr::tr("有文件没移过去：%s"), {problems}));
    progress->end();
  }
  if (done < items.size()) {
    Log::write("paste stopped after " + std::to_string(done) + " of " + std::to_string(items.size()) + " item(s)");
    keepCut(claim.file, {items.begin() + std::ptrdiff_t(done), items.end()});
  }
  if (!problems.empty()) throw Failure(Tr::format(Tr::tr("有文件没移过去：%s"), {problems}));
  return pasted;
}

}  // namespace Actions
