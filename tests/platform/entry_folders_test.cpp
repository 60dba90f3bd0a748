/*
 * Checks the decision whether an application can be handed a folder, first on bare entry text and
 * then on paths. The first test passes literal .desktop texts to entryOpensFolders; the second
 * writes files into a temporary folder and asks applicationOpensFolders, which goes by the content
 * for a .desktop name and by the file name otherwise.
 */
#include "platform/linux/entry_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/application_folders.h"
#include "support/temp_dir.h"

namespace {

using Platform::Linux::entryOpensFolders;

TEST(EntryFolders, InodeDirectoryInMimeTypeOrAKnownFolderEditor) {
  struct Row {
    const char* entry;
    bool opensFolders;
  };
  // MimeType is compared element by element, not searched as text. In the row with
  // "x\\;inode/directory" the escaped semicolon does not separate, so the list holds
  // "inode/directory-ish" and "x;inode/directory", and neither is the wanted type.
  const Row rows[] = {
      // What Mousepad, gedit and GNOME Text Editor list: no folders.
      {"[Desktop Entry]\nExec=mousepad %U\nMimeType=text/plain;\n", false},
      {"[Desktop Entry]\nExec=gedit %U\nMimeType=text/plain;application/x-zerosize;\n", false},
      {"[Desktop Entry]\nExec=ed %F\nMimeType=text/plain;inode/directory;\n", true},
      {"[Desktop Entry]\nExec=ed %F\nMimeType = inode/directory\r\n", true},
      {"[Desktop Entry]\nExec=ed %F\nMimeType=inode/directory-ish;x\\;inode/directory;\n", false},
      {"[Desktop Entry]\nExec=ed\n[Desktop Action new]\nMimeType=inode/directory\n", false},
      {"[Desktop Entry]\nExec=ed\nMimeType[de]=inode/directory\n", false},
      // The editors known to open a folder as a project, whatever their entries list.
      {"[Desktop Entry]\nExec=kate -b %U\nMimeType=text/plain;\n", true},
      {"[Desktop Entry]\nExec=/usr/share/code/code --unity-launch %F\n", true},
      {"[Desktop Entry]\nTryExec=subl\nExec=/opt/other %F\n", true},
      {"[Desktop Entry]\nExec=/opt/sublime_text/sublime_text %F\n", true},
      {"[Desktop Entry]\nExec=kwrite %U\n", false},
      {"[Desktop Entry]\nExec=kate-not\n", false},
      {"", false},
  };
  // The entry text is printed on a mismatch, since the loop goes on and a bare true/false would
  // not tell which row failed.
  for (const Row& row : rows) EXPECT_EQ(entryOpensFolders(row.entry), row.opensFolders) << row.entry;
}

TEST(EntryFolders, ApplicationsAreJudgedByTheirEntryOrTheirExecutablesName) {
  TestSupport::TempDir dir;
  const auto entry = [&](const std::string& name, const std::string& text) {
    TestSupport::writeFile(dir / name, text);
    return (dir / name).string();
  };
  EXPECT_TRUE(Platform::applicationOpensFolders(entry("a.desktop", "[Desktop Entry]\nMimeType=inode/directory;\n")));
  EXPECT_FALSE(Platform::applicationOpensFolders(entry("b.desktop", "[Desktop Entry]\nMimeType=text/plain;\n")));
  // An executable by its own name; nothing is read from it.
  EXPECT_TRUE(Platform::applicationOpensFolders(entry("kate", "MimeType=text/plain")));
  EXPECT_TRUE(Platform::applicationOpensFolders("/usr/bin/code"));
  // The same text would make a .desktop file count as a folder editor; under the name gedit it
  // changes nothing.
  EXPECT_FALSE(Platform::applicationOpensFolders(entry("gedit", "[Desktop Entry]\nMimeType=inode/directory\n")));
  // An entry that does not read is no folder editor: nothing there, a folder, a FIFO.
  EXPECT_FALSE(Platform::applicationOpensFolders((dir / "none.desktop").string()));
  std::filesystem::create_directories(dir / "dir.desktop");
  EXPECT_FALSE(Platform::applicationOpensFolders((dir / "dir.desktop").string()));
  ::mkfifo((dir / "fifo.desktop").c_str(), 0600);
  // Opening a FIFO for reading normally blocks until a writer comes, and none does here: a plain
  // open would hang the test.
  EXPECT_FALSE(Platform::applicationOpensFolders((dir / "fifo.desktop").string()));
}

}  // namespace
