/*
 * Drives the handlers that start other applications and checks what reached the fake workspace.
 * The sender's tag tells the handler which menu was clicked and, for editors, which entry: 10000
 * marks the items menu, 2000 the editor list, and the rest is the index. Each call to extension()
 * replaces the desktop and the FinderSync, so recorded calls start empty, while settings and log
 * stay in the storage root.
 */
#include <algorithm>

#include "extension_fixture.h"
#include "storage/log.h"
#include "storage/paths.h"

namespace {

class AppHandlersTest : public ExtensionTest {};

// A selected single folder is opened itself, and a single file opens its parent, not the targeted
// folder. With several items the expected folder is again the parent they share. An empty
// selection falls back to the target, and tag 0, the folder menu, ignores the selection
// altogether.
TEST_F(AppHandlersTest, TerminalOpensOnTheRightFolder) {
  const auto folderX = folder("x");
  const auto fileY = file("y.txt");
  const auto other = folder("other");
  saveConfig();
  struct Row {
    std::string what;
    long tag;
    std::optional<std::vector<std::filesystem::path>> selection;
    std::optional<std::filesystem::path> target;
    std::optional<std::filesystem::path> opened;
  };
  const std::vector<Row> rows = {
      {"one folder", 10000, std::vector{folderX}, other, folderX},
      {"one file", 10000, std::vector{fileY}, other, work.path()},
      {"several items", 10000, std::vector{folderX, fileY}, other, work.path()},
      {"no selection", 10000, std::vector<std::filesystem::path>{}, other, other},
      {"folder menu", 0, std::vector{folderX}, other, other},
      {"nothing at all", 10000, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Row& row : rows) {
    const MenuItem sender = senderWithTag(row.tag);
    extension(row.selection, row.target).openTerminal(&sender);
    const auto calls = desktop->workspace.calls();
    // With neither selection nor target there is no folder to open, so the handler must leave the
    // workspace alone.
    if (!row.opened) {
      EXPECT_TRUE(calls.empty()) << row.what;
      continue;
    }
    ASSERT_EQ(calls.size(), 1u) << row.what;
    EXPECT_EQ(calls[0].kind, "open");
    EXPECT_EQ(calls[0].items, std::vector{*row.opened}) << row.what;
    EXPECT_EQ(calls[0].application, (work / "terminal.desktop").string());
  }
}

// A click that starts nothing says so: the workspace's message is shown, and logged after the
// application's name.
TEST_F(AppHandlersTest, AFailedStartIsLoggedByNameAndReported) {
  const std::string folder = work.path().string();
  // Trailing slashes must not empty the logged name: "Ghostty.app/" and "终端 2.app//" still give
  // their last real component, while the message keeps the path as configured.
  const std::pair<std::string, std::string> rows[] = {
      {folder + "/terminal.desktop", "terminal.desktop"},
      {folder + "/Ghostty.app/", "Ghostty.app"},
      {folder + "/终端 2.app//", "终端 2.app"},
  };
  for (const auto& [terminal, name] : rows) {
    SCOPED_TRACE(terminal);
    // Flushed before the removal, so that lines of the previous row cannot turn up in the log this
    // row compares as a whole.
    Log::flush();
    std::filesystem::remove(Paths::log());
    saveConfig([&](Config& config) { config.terminal = terminal; });
    extension(std::nullopt, work.path());
    // Must come after extension(), which makes a new fake desktop and would drop a failure
    // prepared earlier.
    desktop->workspace.failStarting(terminal, "没有这个应用：" + terminal);
    finder->openTerminal(nullptr);
    // The alert is queued on the main queue and shows only once that is drained.
    desktop->queues.drain();
    EXPECT_EQ(logLines(), (std::vector<std::string>{"open with " + name + " failed: 没有这个应用：" + terminal,
                                                    "error: 没有这个应用：" + terminal}));
    EXPECT_EQ(desktop->alert.shown(), (std::vector<std::pair<std::string, std::string>>{
                                          {"Tandrel", "没有这个应用：" + terminal}}));
  }
}

TEST_F(AppHandlersTest, OpenWithFindsTheEditorAmongThoseThatExist) {
  const auto first = file("first/kate");
  const auto second = file("second/code");
  // The missing editor takes no index: of the three configured, first/kate is 0 and second/code is
  // 1.
  saveConfig([&](Config& config) { config.editors = {(work / "gone.app").string(), first.string(), second.string()}; });
  const auto picked = file("picked.txt");

  // 12001 is the items menu (10000), the editor list (2000) and index 1, hence second/code with
  // the selected file.
  const MenuItem secondFromItems = senderWithTag(10000 + 2000 + 1);
  extension(std::vector{picked}, work.path()).openWith(&secondFromItems);
  auto calls = desktop->workspace.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].application, second.string());
  EXPECT_EQ(calls[0].items, std::vector{picked});

  // Without the 10000 the click comes from the folder's menu: index 0 opens the folder itself,
  // although a file is selected.
  const MenuItem firstFromFolder = senderWithTag(2000);
  extension(std::vector{picked}, work.path()).openWith(&firstFromFolder);
  calls = desktop->workspace.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].application, first.string());
  EXPECT_EQ(calls[0].items, std::vector{work.path()});

  // 1999 and 11999 lie just below the editor range. 2002 and 12002 are index 2, one past the two
  // editors that exist, even though three are configured.
  for (long tag : {1999L, 11999L, 2002L, 12002L, 3000L, -2000L}) {
    const MenuItem sender = senderWithTag(tag);
    extension(std::vector{picked}, work.path()).openWith(&sender);
    EXPECT_TRUE(desktop->workspace.calls().empty()) << tag;
  }
  extension(std::vector{picked}, work.path()).openWith(nullptr);
  EXPECT_TRUE(desktop->workspace.calls().empty());
}

// The index is resolved against the editors present at the click, not those present when the menu
// was built. With the first one deleted, 2001 points past the end and does nothing, while 2000 now
// means second/code.
TEST_F(AppHandlersTest, EditorRemovedBetweenMenuAndActionShiftsOrVanishes) {
  const auto first = file("first/kate");
  const auto second = file("second/code");
  saveConfig([&](Config& config) { config.editors = {first.string(), second.string()}; });
  std::filesystem::remove(first);
  const MenuItem secondEntry = senderWithTag(2001);
  extension(std::nullopt, work.path()).openWith(&secondEntry);
  EXPECT_TRUE(desktop->workspace.calls().empty());
  const MenuItem firstEntry = senderWithTag(2000);
  finder->openWith(&firstEntry);
  ASSERT_EQ(desktop->workspace.calls().size(), 1u);
  EXPECT_EQ(desktop->workspace.calls()[0].application, second.string());
}

// Text editors answer "Is a directory" when given a folder: where the target is a folder the menu
// offers only the editors that open folders, and a click opens the editor the menu showed there.
TEST_F(AppHandlersTest, AFolderIsOfferedAndOpenedOnlyWithEditorsThatOpenFolders) {
  const auto entry = [&](const std::string& name, const std::string& types) {
    return file(name, "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=sh %F\nMimeType=" + types + "\n")
        .string();
  };
  const auto textOnly = entry("gedit.desktop", "text/plain;");
  const auto folders = entry("code.desktop", "text/plain;inode/directory;");
  // Plain files without any MimeType line, so here only the file name can tell the two apart: kate
  // is expected for folders, mousepad is not.
  const auto mousepad = file("bin/mousepad").string(), kate = file("bin/kate").string();
  saveConfig([&](Config& config) { config.editors = {textOnly, folders, mousepad, kate}; });
  const auto notes = file("notes.txt"), sub = folder("sub");
  const std::vector<std::string> all = {"gedit.desktop", "code.desktop", "mousepad", "kate"};
  const std::vector<std::string> forFolders = {"code.desktop", "kate"};

  struct Row {
    std::string what;
    MenuKind kind;
    std::vector<std::filesystem::path> selection;
    std::vector<std::string> offered;
    std::vector<std::filesystem::path> opened;
  };
  // The target decides, not the selection alone: the folder menu gets the shorter list although a
  // text file is selected, and one folder among the selected items is enough to drop the text-only
  // editors.
  const Row rows[] = {
      {"folder menu", MenuKind::container, {notes}, forFolders, {work.path()}},
      {"a file", MenuKind::items, {notes}, all, {notes}},
      {"a file and a folder", MenuKind::items, {notes, sub}, forFolders, {notes, sub}},
      {"no selection", MenuKind::items, {}, forFolders, {work.path()}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const auto menu = extension(row.selection, work.path()).menu(row.kind);
    ASSERT_TRUE(menu);
    const auto parent = std::find_if(menu->items.begin(), menu->items.end(),
                                     [](const MenuItem& item) { return item.title == "用…打开"; });
    // Stops the test before parent is dereferenced below, should the submenu be missing.
    ASSERT_NE(parent, menu->items.end());
    std::vector<std::string> offered;
    for (const MenuItem& item : parent->submenu->items) {
      offered.push_back(item.title);
      // The menu's own item is the sender, so its tag must lead back to the editor it shows. Were
      // the list filtered for the menu but not for the click, code.desktop at index 0 would open
      // gedit.desktop.
      finder->openWith(&item);
      const auto calls = desktop->workspace.calls();
      // The FinderSync is kept through the loop, so calls add up: after the second entry there are
      // two, and the last belongs to this one.
      ASSERT_EQ(calls.size(), offered.size());
      // The item's image name holds the editor's full path, which the title shortens to the file
      // name.
      EXPECT_EQ(calls.back().application, item.image->name) << item.title;
      EXPECT_EQ(calls.back().items, row.opened);
    }
    EXPECT_EQ(offered, row.offered);
  }
}

}  // namespace
