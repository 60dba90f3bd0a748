#include "storage/config.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "storage/json_limits.h"
#include "storage/json_text.h"

namespace {

// A JSON string as the settings file spells it: "/" as "\/", everything else as the standard
// escaping leaves it. Bytes that are not UTF-8 become U+FFFD, so the file always parses again.
void appendString(std::string& out, const std::string& text) {
  out += JsonText::escapeSlashes(
      nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// "line L, column C" of a byte offset, both counted from 1, columns in bytes.
std::string place(std::string_view text, size_t at) {
  const std::string_view before = text.substr(0, at);
  const size_t line = size_t(std::count(before.begin(), before.end(), '\n')) + 1;
  const size_t lineStart = before.rfind('\n');
  const size_t column = at - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

std::optional<Config> Config::decode(std::string_view json, const Config& defaults) {
  if (JsonText::nulAt(json) != std::string_view::npos) return std::nullopt;
  // Deep nesting is refused before the parser spends a stack entry on every level.
  if (JsonLimits::tooDeepAt(json) != std::string_view::npos) return std::nullopt;
  const nlohmann::json value = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;

  // Each member on its own: absent, null or of another type keeps that field's default.
  Config config = defaults;
  const auto member = [&value](const char* key) -> const nlohmann::json* {
    const auto it = value.find(key);
    return it == value.end() ? nullptr : &*it;
  };
  const auto flag = [&member](const char* key, bool& field) {
    if (const nlohmann::json* m = member(key); m && m->is_boolean()) field = m->get<bool>();
  };
  flag("showNewFile", config.showNewFile);
  flag("showTerminal", config.showTerminal);
  flag("showOpenWith", config.showOpenWith);
  flag("showCopyPath", config.showCopyPath);
  flag("showCutPaste", config.showCutPaste);
  flag("showImageTools", config.showImageTools);
  flag("showOmbrix", config.showOmbrix);
  if (const nlohmann::json* m = member("terminal"); m && m->is_string()) config.terminal = m->get<std::string>();
  if (const nlohmann::json* m = member("editors");
      m && m->is_array() && std::all_of(m->begin(), m->end(), [](const nlohmann::json& e) { return e.is_string(); })) {
    config.editors.clear();
    for (const nlohmann::json& editor : *m) config.editors.push_back(editor.get<std::string>());
  }
  return config;
}

std::optional<std::string> Config::problemIn(std::string_view json) {
  if (const size_t at = JsonText::nulAt(json); at != std::string_view::npos) return "a NUL byte at " + place(json, at);
  if (const size_t at = JsonLimits::tooDeepAt(json); at != std::string_view::npos)
    return "nested deeper than " + std::to_string(JsonLimits::kMaxDepth) + " levels at " + place(json, at);
  try {
    if (!nlohmann::json::parse(json.begin(), json.end()).is_object()) return std::string("not a JSON object");
  } catch (const nlohmann::json::exception& error) {
    // The library's text already says where ("parse error at line 2, column 5: …"); its
    // "[json.exception.parse_error.101] " prefix means nothing to a user.
    std::string text = error.what();
    if (const size_t end = text.find("] "); text.starts_with("[json.") && end != std::string::npos) text.erase(0, end + 2);
    return text;
  }
  return std::nullopt;
}

std::string Config::encode() const {
  // Keys in byte order, written by hand: the settings file has one exact form.
  const auto flag = [](bool value) { return value ? "true" : "false"; };
  std::string out = "{\n  \"editors\" : [";
  for (size_t i = 0; i < editors.size(); ++i) {
    out += i == 0 ? "\n    " : ",\n    ";
    appendString(out, editors[i]);
  }
  out += editors.empty() ? "]" : "\n  ]";
  out += ",\n  \"showCopyPath\" : ";
  out += flag(showCopyPath);
  out += ",\n  \"showCutPaste\" : ";
  out += flag(showCutPaste);
  out += ",\n  \"showImageTools\" : ";
  out += flag(showImageTools);
  out += ",\n  \"showNewFile\" : ";
  out += flag(showNewFile);
  out += ",\n  \"showOmbrix\" : ";
  out += flag(showOmbrix);
  out += ",\n  \"showOpenWith\" : ";
  out += flag(showOpenWith);
  out += ",\n  \"showTerminal\" : ";
  out += flag(showTerminal);
  out += ",\n  \"terminal\" : ";
  appendString(out, terminal);
  out += "\n}";
  return out;
}

std::optional<Config> Config::decode(std::string_view json) { return decode(json, Config{}); }
