#include "storage/config.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "storage/config_defaults.h"

namespace {

// A JSON string as the settings file spells it: "/" as "\/", everything else as the standard
// escaping leaves it. Bytes that are not UTF-8 become U+FFFD, so the file always parses again.
void appendString(std::string& out, const std::string& text) {
  const std::string quoted = nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  for (char c : quoted) {
    if (c == '/') out += '\\';
    out += c;
  }
}

}  // namespace

Config::Config() {
  ConfigDefaults::Applications defaults = ConfigDefaults::installed();
  terminal = std::move(defaults.terminal);
  editors = std::move(defaults.editors);
}

std::optional<Config> Config::decode(std::string_view json) {
  // The parser stops at a NUL byte as if the text ended there; JSON has no place for one.
  if (json.find('\0') != std::string_view::npos) return std::nullopt;
  const nlohmann::json value = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;

  // Each member on its own: absent, null or of another type keeps that field's default.
  Config config;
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
