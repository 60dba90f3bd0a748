/*
 * Builds the temporary home and points the environment at it, writes desktop entries there, and
 * indexes their MIME types for lookup.
 */
#include "desktop_folders.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace SettingsTest {

DesktopFolders::DesktopFolders() {
  TestSupport::useFreshRoot();
  std::filesystem::create_directories(applications());
  // The system's MIME database stays, so that one type is known as a kind of another.
  std::filesystem::create_directories(home() / "no-system-data");
  std::filesystem::create_directory_symlink("/usr/share/mime", home() / "no-system-data/mime");
  // The final 1 overwrites values the test process inherited, which would otherwise lead to the
  // real home.
  setenv("HOME", home().c_str(), 1);
  setenv("XDG_DATA_HOME", (home() / ".local/share").c_str(), 1);
  setenv("XDG_DATA_DIRS", (home() / "no-system-data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", config().c_str(), 1);
}

std::filesystem::path DesktopFolders::entry(const std::string& fileName, const std::string& body) const {
  const std::filesystem::path path = applications() / fileName;
  // The group header and Type are already given, so body holds only further lines of the same
  // group.
  TestSupport::writeFile(path, "[Desktop Entry]\nType=Application\n" + body);
  return path;
}

}  // namespace SettingsTest

namespace SettingsTest {

void DesktopFolders::index() const {
  // EXPECT records a failed run but lets the test go on.
  EXPECT_EQ(TestSupport::runProgram({"/usr/bin/update-desktop-database", applications().string()}).status, 0);
}

}  // namespace SettingsTest
