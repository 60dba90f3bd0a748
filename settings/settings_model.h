#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "storage/config.h"

// What the settings window shows and changes, free of any toolkit. Every change is saved at once
// through the settings store, one read-modify-write each, so a change made meanwhile by the
// command or another window stays.
namespace Settings {

// One of the seven menu sections, in menu order.
struct Section {
  const char* key;  // the settings key, as config.json spells it
  bool Config::*field;
  const char* title;        // marked with Tr::trNoop, translated where shown
  const char* description;  // likewise
};
const std::vector<Section>& sections();

// An application the settings name, or could name: a desktop entry or a program file.
struct Application {
  std::string path;
  std::string name;
  std::string icon;  // an icon name or an image path; empty for none
  bool installed = true;
};

// How the menu will see an application the settings name: its name and icon, and whether it is
// installed by the same rule the menu uses (a desktop entry whose program is found).
Application describe(const std::string& path);

class Model {
 public:
  // Reads the settings file again. A file that does not read gives the defaults, and problem()
  // says what is wrong with it; nothing is written until the user chooses startFromDefaults().
  void reload();

  const Config& config() const { return config_; }
  // The message to show about a settings file that does not read, or nullopt.
  const std::optional<std::string>& problem() const { return problem_; }

  // Each returns nullopt when saved, else the message to show; the record is read again either way.
  std::optional<std::string> setSection(const Section& section, bool on);
  std::optional<std::string> setTerminal(const std::string& path);
  std::optional<std::string> addEditor(const std::string& path);
  // The editor at `index` of the list shown, named by its path, so that a list changed
  // meanwhile elsewhere still loses or moves the entry the user meant (its first repeat when
  // the place no longer holds it). An entry gone meanwhile changes nothing.
  std::optional<std::string> removeEditor(std::size_t index, const std::string& path);
  std::optional<std::string> moveEditor(std::size_t index, const std::string& path, int by);
  // Writes the defaults over a settings file that does not read.
  std::optional<std::string> startFromDefaults();

  // The configured editors in order, those no longer installed marked rather than left out.
  std::vector<Application> editors() const;
  Application terminal() const { return describe(config_.terminal); }

 private:
  std::optional<std::string> change(const std::function<void(Config&)>& edit, bool force = false);

  Config config_;
  std::optional<std::string> problem_;
};

}  // namespace Settings
