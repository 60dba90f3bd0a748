/*
 * Drives Settings::Model as the settings window would and compares three things: what the model
 * shows, what it returns and what the file holds. The setters return nullopt on success and a
 * message for the user otherwise. ConfigStore::change and a second Model play the part of other
 * writers. Each test makes its DesktopFolders first, so that the model and store work on a
 * temporary home.
 */
#include "settings/settings_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "desktop_folders.h"
#include "storage/config_store.h"
#include "storage/paths.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

// A file that does not decode gives Config{}, so a check that must prove something was written
// compares more than this, or reads the file's text.
Config onDisk() { return Config::decode(readFile(Paths::config())).value_or(Config{}); }

}  // namespace

// Each switch shows its own key's value and saves to its own key: a crossed pair would show one
// section's state under another's name.
TEST(SettingsModel, EachSectionShowsAndSavesItsOwnKey) {
  SettingsTest::DesktopFolders desktop;
  ASSERT_EQ(Settings::sections().size(), 7u);
  for (const Settings::Section& section : Settings::sections()) {
    SCOPED_TRACE(section.key);
    // Only this key is in the file, so the other six sections must show their default, true.
    writeFile(Paths::config(), std::string("{\"") + section.key + "\": false}");
    Settings::Model model;
    model.reload();
    // Sections are told apart by address, so sections() has to return the same objects on each
    // call. For the section written, the comparison is false, as is its stored value.
    for (const Settings::Section& other : Settings::sections())
      EXPECT_EQ(model.config().*(other.field), &other != &section) << other.key;

    ASSERT_EQ(model.setSection(section, true), std::nullopt);
    EXPECT_TRUE(onDisk().*(section.field));
    ASSERT_EQ(model.setSection(section, false), std::nullopt);
    // Searching the text proves the key itself was written; the blank before the colon is part of
    // the encoder's format.
    EXPECT_NE(readFile(Paths::config()).find(std::string("\"") + section.key + "\" : false"), std::string::npos);
    EXPECT_FALSE(model.config().*(section.field));
    fs::remove(Paths::config());
  }
}

TEST(SettingsModel, AFileThatDoesNotReadIsShownAndKeptUntilTheUserStartsAnew) {
  SettingsTest::DesktopFolders desktop;
  // The doubled comma breaks the JSON, though the first key alone could be read.
  writeFile(Paths::config(), "{\"showOmbrix\": false,,}");
  Settings::Model model;
  model.reload();
  ASSERT_TRUE(model.problem());
  EXPECT_NE(model.problem()->find(Paths::config().string()), std::string::npos);
  EXPECT_NE(model.problem()->find("line 1"), std::string::npos) << *model.problem();

  // A save here would replace the user's text with defaults plus one switch, so it is refused with
  // the message already shown.
  const auto refused = model.setSection(Settings::sections()[0], false);
  ASSERT_TRUE(refused);
  EXPECT_EQ(*refused, *model.problem());
  EXPECT_EQ(readFile(Paths::config()), "{\"showOmbrix\": false,,}");

  // The explicit way out: the broken file is replaced, the problem clears, and changes can be
  // saved again.
  EXPECT_EQ(model.startFromDefaults(), std::nullopt);
  EXPECT_FALSE(model.problem());
  EXPECT_EQ(onDisk(), ConfigStore::defaults());
}

TEST(SettingsModel, ChangesMadeElsewhereAreShownAndKept) {
  SettingsTest::DesktopFolders desktop;
  Settings::Model window;
  window.reload();
  ASSERT_EQ(ConfigStore::change([](Config& config) { config.terminal = "/usr/bin/xterm"; }),
            ConfigStore::Change::saved);
  window.reload();
  EXPECT_EQ(window.config().terminal, "/usr/bin/xterm");

  // A second window's change lands between this window's reading and its own change.
  Settings::Model other;
  other.reload();
  ASSERT_EQ(other.addEditor("/usr/bin/vi"), std::nullopt);
  // This window last read the file before vi was added. Saving its own copy would drop that
  // editor, so the change has to be applied to what is on disk.
  ASSERT_EQ(window.setSection(Settings::sections()[2], false), std::nullopt);
  const Config stored = onDisk();
  EXPECT_EQ(stored.terminal, "/usr/bin/xterm");
  EXPECT_EQ(stored.editors, std::vector<std::string>{"/usr/bin/vi"});
  EXPECT_FALSE(stored.showOpenWith);
  // After saving, the window also shows the other writer's editor, without a reload.
  EXPECT_EQ(window.config(), stored);
}

TEST(SettingsModel, EditorsKeepTheirOrderAndEntriesNoLongerInstalledAreMarked) {
  SettingsTest::DesktopFolders desktop;
  const fs::path here = desktop.entry("here.desktop", "Name=Here Edit\nIcon=accessories-text-editor\nExec=/bin/cat %f\n");
  const fs::path gone = desktop.entry("gone.desktop", "Name=Gone Edit\nExec=/nonexistent/gone-edit %f\n");
  // Starts from a known empty list, whatever the defaults hold.
  ASSERT_EQ(ConfigStore::change([](Config& config) { config.editors.clear(); }), ConfigStore::Change::saved);
  Settings::Model model;
  model.reload();
  // The entry whose program is missing goes first, so the order shown can come neither from the
  // names nor from what is installed.
  ASSERT_EQ(model.addEditor(gone), std::nullopt);
  ASSERT_EQ(model.addEditor(here), std::nullopt);
  ASSERT_EQ(model.addEditor(gone), std::nullopt);  // already listed: the menu would show it twice

  auto shown = model.editors();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].name, "Gone Edit");
  EXPECT_FALSE(shown[0].installed);
  EXPECT_EQ(shown[1].name, "Here Edit");
  EXPECT_EQ(shown[1].icon, "accessories-text-editor");
  EXPECT_TRUE(shown[1].installed);

  // Takes the place, the entry expected there and the step: {gone, here} becomes {here, gone}.
  ASSERT_EQ(model.moveEditor(1, here, -1), std::nullopt);
  EXPECT_EQ(onDisk().editors, (std::vector<std::string>{here, gone}));
  ASSERT_EQ(model.moveEditor(0, here, -1), std::nullopt);  // already first: nothing moves
  ASSERT_EQ(model.moveEditor(1, gone, +1), std::nullopt);  // already last
  EXPECT_EQ(onDisk().editors, (std::vector<std::string>{here, gone}));

  // The list changed elsewhere since it was shown: the entry the user pointed at goes, not its place.
  ASSERT_EQ(ConfigStore::change([](Config& config) { config.editors.insert(config.editors.begin(), "/usr/bin/vi"); }),
            ConfigStore::Change::saved);
  // The list is now {vi, here, gone}, so place 0 holds vi. Going by place would remove the wrong
  // editor; going by entry leaves {vi, gone}.
  ASSERT_EQ(model.removeEditor(0, here), std::nullopt);
  EXPECT_EQ(onDisk().editors, (std::vector<std::string>{"/usr/bin/vi", gone}));
  ASSERT_EQ(model.removeEditor(0, here), std::nullopt);  // gone meanwhile: nothing else goes
  EXPECT_EQ(onDisk().editors, (std::vector<std::string>{"/usr/bin/vi", gone}));
}
