#include <string>

#include <nlohmann/json.hpp>

#include "companion/import_wire.h"
#include "companion/json_number.h"

namespace Ombrix::detail {
namespace {

using nlohmann::json;

std::string compact(const json& value, json::error_handler_t invalidText) {
  return value.dump(-1, ' ', false, invalidText);
}

long count(const json& answer, const char* key) {
  const auto found = answer.find(key);
  if (found == answer.end()) return 0;
  return integralNumber(*found).value_or(0);
}

// The "error" strings of "items", but only when every element is an object.
std::vector<std::string> errorTexts(const json& answer) {
  const auto items = answer.find("items");
  if (items == answer.end() || !items->is_array()) return {};
  for (const json& item : *items)
    if (!item.is_object()) return {};
  std::vector<std::string> errors;
  for (const json& item : *items) {
    const auto error = item.find("error");
    if (error != item.end() && error->is_string()) errors.push_back(error->get<std::string>());
  }
  return errors;
}

}  // namespace

std::string requestBody(const std::vector<std::filesystem::path>& urls) {
  json items = json::array();
  for (const std::filesystem::path& url : urls) {
    json item = {{"path", url.string()}};
    try {
      (void)compact(item, json::error_handler_t::strict);
    } catch (const json::type_error&) {
      // Linux names may be any bytes; say which one, with the bad bytes shown as U+FFFD.
      std::string shown = compact(json(url.filename().string()), json::error_handler_t::replace);
      shown = json::parse(shown).get<std::string>();
      throw Problem::failed("“" + shown + "”的路径不是 UTF-8 文本，无法交给 Ombrix");
    }
    items.push_back(std::move(item));
  }
  const std::string plain = compact(json{{"items", std::move(items)}}, json::error_handler_t::strict);

  // The writer never escapes "/", and outside strings there is none, so each one is a path's.
  std::string body;
  body.reserve(plain.size() + plain.size() / 8);
  for (char c : plain) {
    if (c == '/') body += '\\';
    body += c;
  }
  return body;
}

Outcome outcomeFrom(long status, const std::string& body) {
  // The body is read before the status: a refusal carries its reason in it.
  json answer = json::parse(body, nullptr, false);
  if (!answer.is_object()) answer = json::object();

  if (status != 200) {
    const auto error = answer.find("error");
    if (error != answer.end() && error->is_string()) throw Problem::failed(error->get<std::string>());
    throw Problem::failed("Ombrix 拒绝了请求");
  }
  Outcome outcome;
  outcome.added = count(answer, "added");
  outcome.duplicates = count(answer, "duplicates");
  outcome.failed = count(answer, "failed");
  outcome.errors = errorTexts(answer);
  return outcome;
}

}  // namespace Ombrix::detail
