#pragma once

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace SettingsTest {

// A home of its own for one test process: HOME and the XDG data and configuration folders point
// into a temporary folder, with no system data folders, so only the entries a test writes are
// installed (the system's MIME database is kept). Made before GLib or the store read any of them (one test case per process).
class DesktopFolders {
 public:
  DesktopFolders();
  const std::filesystem::path& home() const { return home_.path(); }
  std::filesystem::path applications() const { return home() / ".local/share/applications"; }
  std::filesystem::path config() const { return home() / ".config"; }
  // A desktop entry in applications(); returns its path.
  std::filesystem::path entry(const std::string& fileName, const std::string& body) const;
  // Indexes the entries' MIME types as installing them does (GLib looks them up there).
  void index() const;

 private:
  TestSupport::TempDir home_;
};

}  // namespace SettingsTest
