#include "actions/cut_list.h"

#include <sys/stat.h>

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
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

// The written form: compact, UTF-8 as is, every "/" as "\/". No JSON escape contains "/",
// so escaping it after the library's encoding is exact.
std::string encode(const std::vector<fs::path>& urls) {
  std::string text = "[";
  for (const fs::path& url : urls) {
    try {
      std::string element = json(urlPath(url)).dump(-1, ' ', false, json::error_handler_t::strict);
      if (text.size() > 1) text += ',';
      text += element;
    } catch (const json::exception&) {
      // A name that is not UTF-8 cannot be written as JSON text; it is left out of the list.
    }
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

// Standardised: "." and ".." resolved, repeated and trailing "/" dropped.
std::string standardised(const fs::path& url) { return urlPath(url.lexically_normal()); }

}  // namespace

void setCut(const std::vector<fs::path>& urls) {
  std::error_code ignored;
  fs::create_directories(Paths::root(), ignored);
  // It names the user's files: readable by the user alone.
  Platform::FileIO::saveAtomically(Paths::cut(), encode(urls), 0600);
}

std::vector<fs::path> cutItems() {
  // Only a regular file of sensible size is read: a FIFO put in its place must not hang the menu.
  const Platform::FileIO::WholeFile file = Platform::FileIO::readWhole(Paths::cut(), maxListBytes);
  if (!file.ok()) return {};
  StringArray list;
  if (!json::sax_parse(file.bytes, &list)) return {};

  std::vector<fs::path> items;
  for (const std::string& path : list.strings) {
    // Only absolute paths are ours; a NUL would cut the path short at the system call.
    if (!path.starts_with('/') || path.find('\0') != std::string::npos) continue;
    if (somethingAt(path)) items.emplace_back(path);
  }
  return items;
}

void clearCut() {
  std::error_code ignored;
  fs::remove(Paths::cut(), ignored);
}

std::vector<fs::path> paste(const fs::path& into) {
  const std::vector<fs::path> items = cutItems();
  // Whatever happens, the list is forgotten: failed items are not kept for a retry.
  struct ClearAtEnd {
    ~ClearAtEnd() { clearCut(); }
  } clearAtEnd;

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
      } catch (const std::system_error& error) {
        problem("“" + name + "”：" + error.code().message());
      }
    }
  }

  if (!problems.empty()) throw Failure("有文件没移过去：" + problems);
  return pasted;
}

}  // namespace Actions
