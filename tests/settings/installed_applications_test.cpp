/*
 * Writes desktop entries that each differ in one respect, then checks which of them are listed as
 * terminals and as text editors, and in what order.
 */
#include "settings/installed_applications.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop_folders.h"

namespace {

std::vector<std::string> namesOf(const std::vector<Settings::Application>& applications) {
  std::vector<std::string> names;
  for (const auto& application : applications) names.push_back(application.name);
  return names;
}

}  // namespace

TEST(InstalledApplications, TerminalsAndTextEditorsAsGLibReadsTheEntries) {
  SettingsTest::DesktopFolders desktop;
  desktop.entry("zterm.desktop", "Name=Zed Term\nCategories=System;TerminalEmulator;\nExec=/bin/sh\nIcon=utilities-terminal\n");
  // Written after Zed Term but expected before it, so the list goes by name. Its category has no
  // closing semicolon and must still match.
  desktop.entry("aterm.desktop", "Name=Alpha Term\nCategories=TerminalEmulator\nExec=/bin/sh\n");
  // Exec would run, but TryExec names a program that is not there, which rules the entry out.
  desktop.entry("gone-term.desktop", "Name=Gone Term\nCategories=TerminalEmulator;\nTryExec=/nonexistent/term\nExec=/bin/sh\n");
  desktop.entry("hidden-term.desktop", "Name=Hidden Term\nCategories=TerminalEmulator;\nExec=/bin/sh\nNoDisplay=true\n");
  desktop.entry("not-a-term.desktop", "Name=Files\nCategories=System;\nExec=/bin/sh\n");
  desktop.entry("edit.desktop", "Name=Edit\nMimeType=text/plain;\nExec=/bin/cat %f\nIcon=accessories-text-editor\n");
  // Without TryExec, the missing program in Exec alone must keep this one off the list.
  desktop.entry("gone-edit.desktop", "Name=Gone Edit\nMimeType=text/plain;\nExec=/nonexistent/edit %f\n");
  desktop.entry("viewer.desktop", "Name=Viewer\nMimeType=image/png;\nExec=/bin/cat %f\n");
  // Must follow the last entry: one written later would be missing from the MIME index.
  desktop.index();

  const auto terminals = Settings::installedTerminals();
  EXPECT_EQ(namesOf(terminals), (std::vector<std::string>{"Alpha Term", "Zed Term"}));
  // Stops the test before terminals[1] is read from a shorter list.
  ASSERT_EQ(terminals.size(), 2u);
  EXPECT_EQ(terminals[1].path, desktop.applications() / "zterm.desktop");
  EXPECT_EQ(terminals[1].icon, "utilities-terminal");

  const auto editors = Settings::textEditors();
  EXPECT_EQ(namesOf(editors), (std::vector<std::string>{"Edit"}));
  ASSERT_EQ(editors.size(), 1u);
  EXPECT_EQ(editors[0].icon, "accessories-text-editor");
}
