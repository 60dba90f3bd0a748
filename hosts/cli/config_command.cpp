/*
 * Carries out the three forms of the config command. show and path only print, while set first
 * tries the change on a scratch Config, then has ConfigStore apply it to the stored settings, and
 * last warns about application paths that lead nowhere. Bad words throw UsageError; a change that
 * could not be made prints its reason and gives status 1.
 */
#include "hosts/cli/config_command.h"

#include <iostream>
#include <map>
#include <optional>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "hosts/cli/arguments.h"
#include "platform/escape_controls.h"
#include "platform/file_io.h"
#include "platform/installed_application.h"
#include "platform/linux/entry_program.h"
#include "storage/config_store.h"
#include "storage/paths.h"

namespace {

// The JSON library does the checking: with the strict handler, dump throws on a string that is not
// valid UTF-8. The text it produces is thrown away.
bool validUtf8(const std::string& text) {
  try {
    (void)nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    return true;
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}

bool parseSwitch(const std::string& key, const std::string& value) {
  if (value == "true") return true;
  if (value == "false") return false;
  throw UsageError(key + " takes true or false");
}

// With exceptions turned off, text that is not JSON parses to a discarded value, which is no array
// and so gets the same usage error. An empty array is accepted and clears the list. One element of
// another type rejects the whole value.
std::vector<std::string> parseEditors(const std::string& value) {
  const auto json = nlohmann::json::parse(value, nullptr, false);
  if (!json.is_array()) throw UsageError("editors takes a JSON array of application paths, such as '[\"/usr/share/applications/code.desktop\"]'");
  std::vector<std::string> editors;
  for (const auto& element : json) {
    if (!element.is_string()) throw UsageError("editors takes a JSON array of strings");
    editors.push_back(element.get<std::string>());
  }
  return editors;
}

// Each on/off setting is a row pairing its key with a Config member, so "showOmbrix" with "false"
// ends as config.showOmbrix = false. The value is parsed before anything is assigned, so a throw
// leaves config as it was.
void set(Config& config, const std::string& key, const std::string& value) {
  const std::map<std::string, bool Config::*> switches = {
      {"showNewFile", &Config::showNewFile},       {"showTerminal", &Config::showTerminal},
      {"showOpenWith", &Config::showOpenWith},     {"showCopyPath", &Config::showCopyPath},
      {"showCutPaste", &Config::showCutPaste},     {"showImageTools", &Config::showImageTools},
      {"showOmbrix", &Config::showOmbrix},
  };
  if (const auto found = switches.find(key); found != switches.end())
    config.*(found->second) = parseSwitch(key, value);
  else if (key == "terminal")
    config.terminal = value;
  else if (key == "editors")
    config.editors = parseEditors(value);
  else
    throw UsageError("unknown setting \"" + key + "\"");
}

// What is wrong with an application path that a change names, if anything: nothing there, or a
// desktop entry that cannot start because its program is not installed.
std::optional<std::string> problemWith(const std::string& path) {
  // The checks go from the plainest reason to the least specific, and the first that fits is
  // returned. stat follows links, so a link whose target is gone counts as not there. A path
  // without the .desktop ending only has to exist.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return "which is not there";
  if (!path.ends_with(".desktop") || Platform::applicationInstalled(path)) return std::nullopt;
  const auto file = Platform::FileIO::readWhole(path, Platform::Linux::maxDesktopEntryBytes);
  // An entry that cannot be read, or not within the size limit, ends up with the same message as
  // one without a program.
  const auto program = file.ok() ? Platform::Linux::entryProgram(file.bytes).program : std::nullopt;
  if (!program) return "which names no program to run";
  if (!Platform::Linux::findProgram(*program))
    return "whose program " + Platform::escapeControls(*program) + " is not installed";
  return "which GLib does not take for an application it can start";
}

// Application paths that lead nowhere are saved all the same (the menu leaves such an
// application out), but the user hears of the likely typo.
void warnAboutMissing(const Config& config, const std::string& key) {
  std::vector<std::string> paths;
  if (key == "terminal") paths.push_back(config.terminal);
  if (key == "editors") paths = config.editors;
  for (const std::string& path : paths) {
    // An empty value names no application, so it gets no warning.
    if (path.empty()) continue;
    if (const auto problem = problemWith(path))
      std::cerr << "tandrel: warning: " << key << " names " << Platform::escapeControls(path) << ", " << *problem
                << "; saved anyway\n";
  }
}

std::string shown(const std::filesystem::path& path) { return Platform::escapeControls(path.string()); }

}  // namespace

int runConfigCommand(const std::vector<std::string>& words, bool force) {
  const std::string action = words.empty() ? "show" : words[0];
  // No words at all mean show. Extra words, as in "show x", match none of the forms and reach the
  // usage error at the end.
  if (action == "show" && words.size() <= 1) {
    std::cout << ConfigStore::load().encode() << "\n";
    return 0;
  }
  if (action == "path" && words.size() == 1) {
    std::cout << Paths::config().string() << "\n";
    return 0;
  }
  if (action == "set" && words.size() == 3) {
    if (!validUtf8(words[2])) {
      std::cerr << "tandrel: the value for " << Platform::escapeControls(words[1])
                << " is not valid UTF-8 text; nothing was changed\n";
      return 1;
    }
    // Starts from the defaults only to test key and value; once the change is applied, the
    // callback replaces it with the stored settings.
    Config config;
    set(config, words[1], words[2]);  // a usage error comes before anything else
    switch (ConfigStore::change([&](Config& stored) { set(stored, words[1], words[2]); config = stored; }, force)) {
      case ConfigStore::Change::saved: break;
      case ConfigStore::Change::busy:
        std::cerr << "tandrel: the settings are being changed by another process; nothing was changed\n";
        return 1;
      case ConfigStore::Change::unreadable:
        // Saving over a file that does not read would put the defaults in place of everything the
        // user had in it; the menu's quiet fallback to the defaults is no reason to make that final.
        std::cerr << "tandrel: the settings file " << shown(Paths::config()) << " cannot be read: "
                  << Platform::escapeControls(ConfigStore::problem().value_or(""))
                  << "\nNothing was changed. Mend the file, or use 'tandrel config set --force "
                  << Platform::escapeControls(words[1]) << " VALUE' to write it anew from the defaults.\n";
        return 1;
      case ConfigStore::Change::failed:
        std::cerr << "tandrel: cannot write " << shown(Paths::config()) << "\n";
        return 1;
    }
    // Reached only after a save, since the other outcomes have returned, so "saved anyway" holds.
    warnAboutMissing(config, words[1]);
    return 0;
  }
  throw UsageError("config takes show, path or set KEY VALUE");
}
