#include "actions/cut_list.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <system_error>

#include "actions/failure.h"
#include "actions/place_item.h"
#include "actions/url_path.h"
#include "platform/file_io.h"
#include "storage/paths.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace Actions {
namespace {

// Far beyond any real cut list; a larger file is not one of ours and is not read into memory.
constexpr std::size_t maxListBytes = 64 << 20;

// A path that is not UTF-8 cannot be JSON text. It is kept as a file URL whose bytes outside
// letters, digits, "-._~/" are %XX escapes: lossless, pure ASCII, and, not being an absolute
// path, passed over by any reader that only knows plain paths.
constexpr std::string_view urlScheme = "file://";

std::string fileURL(const std::string& path) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string url(urlScheme);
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

// The written form: compact, UTF-8 as is, every "/" as "\/". No JSON escape contains "/",
// so escaping it after the library's encoding is exact.
std::string encode(const std::vector<fs::path>& urls) {
  std::string text = "[";
  for (const fs::path& url : urls) {
    std::string element;
    try {
      element = json(urlPath(url)).dump(-1, ' ', false, json::error_handler_t::strict);
    } catch (const json::exception&) {
      element = json(fileURL(urlPath(url))).dump();
    }
    if (text.size() > 1) text += ',';
    text += element;
  }
  text += ']';
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    if (c == '/') escaped += "\\/";
    else escaped += c;
  }
  return escaped;
}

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

bool somethingAt(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// The items a list file names that still exist, in stored order.
std::vector<fs::path> itemsIn(const fs::path& file) {
  std::vector<fs::path> items;
  for (std::string& path : storedCutPaths(file))
    if (somethingAt(path)) items.emplace_back(std::move(path));
  return items;
}

// Takes the cut list away for one paste: renamed in one step, so that of two pastes at once
// only one gets it and the other finds no list. Empty when there is no list.
fs::path claimList() {
  static std::atomic<unsigned> counter{0};
  const fs::path claim = Paths::root() / (".cut.json-" + std::to_string(::getpid()) + "-" +
                                          std::to_string(counter++) + ".pasting");
  if (::rename(Paths::cut().c_str(), claim.c_str()) == 0) return claim;
  return {};
}

// Standardised: "." and ".." resolved, repeated and trailing "/" dropped.
std::string standardised(const fs::path& url) { return urlPath(url.lexically_normal()); }

}  // namespace

std::vector<std::string> storedCutPaths(const fs::path& file) {
  // Only a regular file of sensible size is read: a FIFO put in its place must not hang the menu.
  const Platform::FileIO::WholeFile list = Platform::FileIO::readWhole(file, maxListBytes);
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

void setCut(const std::vector<fs::path>& urls) {
  std::error_code ignored;
  fs::create_directories(Paths::root(), ignored);
  // It names the user's files: readable by the user alone.
  Platform::FileIO::saveAtomically(Paths::cut(), encode(urls), 0600);
}

std::vector<fs::path> cutItems() { return itemsIn(Paths::cut()); }

void clearCut() {
  std::error_code ignored;
  fs::remove(Paths::cut(), ignored);
}

std::vector<fs::path> paste(const fs::path& into) {
  // Whatever happens, the list is forgotten: failed items are not kept for a retry. A new cut
  // made while this paste runs is a new list and stays.
  struct Claim {
    fs::path file = claimList();
    ~Claim() {
      if (!file.empty()) ::unlink(file.c_str());
    }
  } claim;
  const std::vector<fs::path> items = claim.file.empty() ? std::vector<fs::path>{} : itemsIn(claim.file);

  const std::string destination = standardised(into);
  std::vector<fs::path> pasted;
  std::string problems;
  const auto problem = [&](const std::string& text) {
    if (!problems.empty()) problems += "；";
    problems += text;
  };

  for (const fs::path& item : items) {
    const std::string standardItem = standardised(item);
    const std::string name = lastComponent(standardItem);
    if (standardised(fs::path(standardItem).parent_path()) == destination) {
      pasted.push_back(item);
    } else if (destination == standardItem || destination.starts_with(standardItem + "/")) {
      problem("“" + name + "”不能移进它自己里面");
    } else {
      try {
        pasted.push_back(moveInto(item, into, name));
      } catch (const MoveNotFinished& error) {
        problem("“" + name + "”：" + error.code().message() + "，完整的一份在“" + urlPath(error.whole) + "”");
      } catch (const std::system_error& error) {
        problem("“" + name + "”：" + error.code().message());
      }
    }
  }

  if (!problems.empty()) throw Failure("有文件没移过去：" + problems);
  return pasted;
}

}  // namespace Actions
