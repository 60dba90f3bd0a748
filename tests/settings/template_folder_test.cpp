/*
 * Exercises the template folder with real files in a temporary home: adding, renaming, removing
 * and copying in the desktop's own templates. Contents are compared as well as names, because a
 * file replaced by another of the same name would otherwise go unnoticed. Failures are read
 * through failureOf, which gives the message, or "(no failure)" when nothing was thrown.
 */
#include "settings/template_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "actions/failure.h"
#include "desktop_folders.h"
#include "storage/paths.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using TestSupport::failureOf;
using TestSupport::namesIn;
using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

// Keeps the order of list(), so comparing the result checks the sorting too.
std::vector<std::string> templateNames() {
  std::vector<std::string> names;
  for (const fs::path& entry : Settings::TemplateFolder::list()) names.push_back(entry.filename().string());
  return names;
}

}  // namespace

TEST(TemplateFolder, AddCopiesUnderAFreeNameRenameNeverReplacesRemoveGoesToTheTrash) {
  SettingsTest::DesktopFolders desktop;
  writeFile(desktop.home() / "mine/Note 10.txt", "ten");
  writeFile(desktop.home() / "mine/Note 2.txt", "two");
  writeFile(desktop.home() / "other/Note 2.txt", "other two");

  Settings::TemplateFolder::add(desktop.home() / "mine/Note 10.txt");
  // Clearing the others after the first add leaves only the notes for the exact lists below.
  for (const fs::path& entry : Settings::TemplateFolder::list())
    if (entry.filename() != "Note 10.txt") fs::remove(entry);  // the seeded ones
  Settings::TemplateFolder::add(desktop.home() / "mine/Note 2.txt");
  // "Note 2.txt" is taken, so a 2 goes before the extension and gives "Note 2 2.txt".
  const fs::path second = Settings::TemplateFolder::add(desktop.home() / "other/Note 2.txt");
  EXPECT_EQ(second.filename(), "Note 2 2.txt");
  EXPECT_EQ(readFile(second), "other two");
  EXPECT_TRUE(fs::exists(desktop.home() / "other/Note 2.txt"));  // copied, not moved
  // Numbers sort by value: 2 comes before 10, where a plain comparison of characters would put
  // "Note 10.txt" first.
  EXPECT_EQ(templateNames(), (std::vector<std::string>{"Note 2 2.txt", "Note 2.txt", "Note 10.txt"}));

  const fs::path ten = Paths::templates() / "Note 10.txt";
  // Empty, a path, the parent folder, a hidden name and a name in use: each must be refused and
  // leave ten where it is, since the later rename still needs it.
  for (const std::string bad : {"", "a/b", "..", ".hidden", "Note 2.txt"})
    EXPECT_NE(failureOf([&] { Settings::TemplateFolder::rename(ten, bad); }), "(no failure)") << bad;
  EXPECT_EQ(failureOf([&] { Settings::TemplateFolder::rename(ten, "Note 2.txt"); }), "已有名为“Note 2.txt”的模板。");
  EXPECT_EQ(readFile(Paths::templates() / "Note 2.txt"), "two");
  EXPECT_EQ(Settings::TemplateFolder::rename(ten, "Ten.md"), Paths::templates() / "Ten.md");
  EXPECT_EQ(templateNames(), (std::vector<std::string>{"Note 2 2.txt", "Note 2.txt", "Ten.md"}));

  Settings::TemplateFolder::remove(Paths::templates() / "Ten.md");
  EXPECT_EQ(templateNames(), (std::vector<std::string>{"Note 2 2.txt", "Note 2.txt"}));
  // The trash lies under XDG_DATA_HOME, so it is the temporary home's own. Finding the text there
  // shows the file was moved, not deleted.
  EXPECT_EQ(readFile(desktop.home() / ".local/share/Trash/files/Ten.md"), "ten");
}

TEST(TemplateFolder, AFailedAddNamesTheFileAndTheReason) {
  SettingsTest::DesktopFolders desktop;
  // The message holds the bare file name without its folder, followed by the system's text for the
  // error.
  EXPECT_EQ(failureOf([&] { Settings::TemplateFolder::add(desktop.home() / "missing.txt"); }),
            "“missing.txt”无法添加为模板：No such file or directory");
}

TEST(TemplateFolder, TheDesktopsTemplatesAreCopiedInOnceWithoutReplacingOurs) {
  SettingsTest::DesktopFolders desktop;
  writeFile(desktop.config() / "user-dirs.dirs", "XDG_TEMPLATES_DIR=\"$HOME/Vorlagen\"\n");
  EXPECT_EQ(Settings::TemplateFolder::desktopFolder(), std::nullopt);  // not there yet
  writeFile(desktop.home() / "Vorlagen/Brief.odt", "brief");
  writeFile(desktop.home() / "Vorlagen/.hidden", "");
  writeFile(desktop.home() / "Templates/Ignored.txt", "");  // the folder named elsewhere wins
  EXPECT_EQ(Settings::TemplateFolder::desktopFolder(), desktop.home() / "Vorlagen");

  Paths::ensure();
  // Put in place before the copying, so that the desktop's Script.sh meets a name already in use.
  writeFile(Paths::templates() / "Script.sh", "ours");
  writeFile(desktop.home() / "Vorlagen/Script.sh", "theirs");
  const auto copied = Settings::TemplateFolder::copyFromDesktop();
  // Of the three files in Vorlagen only Brief.odt is copied: .hidden is skipped and Script.sh is
  // already ours.
  ASSERT_EQ(copied.size(), 1u);
  EXPECT_EQ(copied[0], Paths::templates() / "Brief.odt");
  EXPECT_EQ(readFile(Paths::templates() / "Script.sh"), "ours");
  EXPECT_FALSE(namesIn(Paths::templates()).contains(".hidden"));
  EXPECT_TRUE(Settings::TemplateFolder::copyFromDesktop().empty());  // a second time adds nothing
}

TEST(TemplateFolder, WithoutADesktopFolderSettingHomeTemplatesIsTheDesktopsFolder) {
  SettingsTest::DesktopFolders desktop;
  // A value that is the home folder itself means no templates folder; taking it literally would
  // offer everything in the home as templates.
  writeFile(desktop.config() / "user-dirs.dirs", "XDG_TEMPLATES_DIR=\"$HOME/\"\n");  // turned off
  // Writing a file also creates the folder, which has to exist to be found.
  writeFile(desktop.home() / "Templates/Empty.txt", "");
  EXPECT_EQ(Settings::TemplateFolder::desktopFolder(), desktop.home() / "Templates");
}
