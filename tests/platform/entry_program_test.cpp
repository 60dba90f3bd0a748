#include "platform/linux/entry_program.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "platform/installed_application.h"
#include "support/temp_dir.h"

namespace {

using Platform::Linux::entryProgram;

TEST(EntryProgram, IsTryExecElseTheFirstWordOfExec) {
  struct Row {
    const char* entry;
    std::optional<std::string> program;
  };
  const Row rows[] = {
      {"[Desktop Entry]\nExec=kate -b %U\n", "kate"},
      {"[Desktop Entry]\nTryExec=gnome-text-editor\nExec=kate %U\n", "gnome-text-editor"},
      {"[Desktop Entry]\nExec = \t /usr/bin/foot  \r\n", "/usr/bin/foot"},
      // Quoted: the word runs to the closing quote, a backslash takes the next character as it is.
      {"[Desktop Entry]\nExec=\"/opt/My Editor/bin/ed\" %F\n", "/opt/My Editor/bin/ed"},
      {"[Desktop Entry]\nExec=\"/opt/a\\\\\"q\\\\\\\\b/ed\"\n", "/opt/a\"q\\b/ed"},
      // The string escapes come before the quoting: \s is a blank between words, unless quoted.
      {"[Desktop Entry]\nExec=/opt/with\\sspace/ed %f\n", "/opt/with"},
      {"[Desktop Entry]\nExec=\"/opt/with\\sspace/ed\" %f\n", "/opt/with space/ed"},
      // Only the main group counts; the last of a repeated key wins, as GLib reads it.
      {"# c\n[Desktop Action new]\nExec=wrong\n[Desktop Entry]\nExec=early\nExec=right\n", "right"},
      {"[Desktop Entry]\nName=x\n[Desktop Action new]\nExec=action-only\n", std::nullopt},
      {"[Desktop Entry]\nExec[de]=localised\n", std::nullopt},
      {"[Desktop Entry]\nExec=\nTryExec=\n", std::nullopt},
      {"[Desktop Entry]\nExec=   \n", std::nullopt},
      {"Exec=before-any-group\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(entryProgram(row.entry).program, row.program) << row.entry;
}

// Installed means that GLib, which starts the entry, takes it for an application: a menu that
// offers what GLib then refuses has a click that does nothing.
TEST(EntryProgram, CountsAsInstalledWhenGLibTakesItForAnApplication) {
  TestSupport::TempDir dir;
  const auto bin = dir / "bin";
  TestSupport::writeFile(bin / "term", "#!/bin/sh\n");
  ::chmod((bin / "term").c_str(), 0755);
  TestSupport::writeFile(bin / "plain", "not executable");
  std::filesystem::create_directories(bin / "folder");
  ::chmod((bin / "folder").c_str(), 0755);
  setenv("PATH", ("relative:" + bin.string() + "::/nonexistent").c_str(), 1);

  const std::string application = "[Desktop Entry]\nType=Application\nName=A\n";
  struct Row {
    std::string entry;
    bool installed;
  };
  const Row rows[] = {
      {application + "Exec=term --here", true},
      {application + "Exec=" + (bin / "term").string(), true},
      {application + "Exec=\"" + (bin / "term").string() + "\" %F", true},
      {application + "TryExec=term\nExec=term", true},
      {application + "TryExec=missing\nExec=term", false},
      {application + "TryExec=term\nExec=missing", false},  // GLib wants the Exec program too
      {application + "TryExec=term\nTryExec=missing\nExec=term", false},  // the last TryExec counts
      {application + "TryExec=missing\nTryExec=term\nExec=term", true},
      {application + "Exec=missing %F", false},
      {application + "Exec=plain", false},   // not executable
      {application + "Exec=folder", false},  // not a file
      {application + "Exec=bin/term", false},  // relative to whatever folder the caller is in
      {application + "DBusActivatable=true", true},
      {application + "DBusActivatable=true\nExec=missing", false},
      {"[Desktop Entry]\nType=Link\nName=A\nURL=file:///\nExec=term", false},
      {"[Desktop Entry]\nName=A\nExec=term", false},  // no Type
      {"[Desktop Action new]\nExec=term\n" + application + "Exec=term", false},  // not the first group
      {"# a comment first\n" + application + "Exec=term", true},
  };
  for (const Row& row : rows) {
    const auto file = dir / "app.desktop";
    TestSupport::writeFile(file, row.entry + "\n");
    EXPECT_EQ(Platform::applicationInstalled(file.string()), row.installed) << row.entry;
  }
  // Not an entry at all: nothing there, a folder, a FIFO.
  EXPECT_FALSE(Platform::applicationInstalled((dir / "none.desktop").string()));
  std::filesystem::create_directories(dir / "dir.desktop");
  EXPECT_FALSE(Platform::applicationInstalled((dir / "dir.desktop").string()));
  ::mkfifo((dir / "fifo.desktop").c_str(), 0600);
  EXPECT_FALSE(Platform::applicationInstalled((dir / "fifo.desktop").string()));
  // A program named by its path is used as it is.
  EXPECT_TRUE(Platform::applicationInstalled((bin / "plain").string()));
}

}  // namespace
