#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The nine settings. A default-constructed record probes the disk for the default
// terminal and editors (per-platform table).
struct Config {
  bool showNewFile = true;
  bool showTerminal = true;
  bool showOpenWith = true;
  bool showCopyPath = true;
  bool showCutPaste = true;
  bool showImageTools = true;
  bool showOmbrix = true;
  std::string terminal;
  std::vector<std::string> editors;

  Config();

  // Tolerant decoding: nullopt only when the text is not JSON or not a JSON object;
  // a missing, null or wrongly typed member falls back to its default alone.
  static std::optional<Config> decode(std::string_view json);

  // Why `json` is not a settings file, saying where ("parse error at line 3, column 7: …"),
  // or nullopt when decode() accepts it.
  static std::optional<std::string> problemIn(std::string_view json);

  // The written form: all nine members, sorted keys, two-space indent, " : ", "/" as "\/".
  std::string encode() const;

  bool operator==(const Config&) const = default;
};
