/*
 * Checks how settings travel between a Config value and its JSON text, and how a terminal and a
 * list of editors are picked for the current desktop. Most tests walk a table of rows and put the
 * row's text or desktop name in the failure message. The JSON half feeds text to decode, compares
 * problemIn with decode on the same input, and pins encode byte by byte before reading its output
 * back. The other half runs the picking rule against an invented set of installed names first,
 * then against real desktop entries and programs in a temporary folder reached through environment
 * variables.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <optional>
#include <set>
#include <string>

#include "storage/config.h"
#include "storage/config_defaults.h"
#include "support/temp_dir.h"

namespace {

// Lets a table row state just the members that differ from a default Config, as one expression.
Config with(const std::function<void(Config&)>& change) {
  Config config;
  change(config);
  return config;
}

// Turns off each of the seven show flags, which start out true, so a flag that encode or decode
// left out would come back true and break the comparison.
Config nonDefault() {
  return with([](Config& c) {
    c.showNewFile = c.showTerminal = c.showOpenWith = c.showCopyPath = false;
    c.showCutPaste = c.showImageTools = c.showOmbrix = false;
    // The quotes, the backslash and the newline need JSON escapes, while the Chinese characters
    // are multi-byte UTF-8.
    c.terminal = "/opt/终端 \"Q\"/bin\\term\n";
    // An empty entry and a repeated one must survive in place, since the list is ordered and is
    // not a set. The last entry ends in a tab and a raw control byte, which JSON forbids unescaped
    // inside a string.
    c.editors = {"/usr/share/applications/a b.desktop", "", "/usr/share/applications/a b.desktop", "编辑器\t\x01"};
  });
}

}  // namespace

// A member that is missing or has the wrong type takes its value from the defaults, and its
// neighbours are still read. The object as a whole is accepted in each of these rows.
TEST(Config, DecodesEachMemberOnItsOwn) {
  struct Row {
    const char* json;
    std::function<void(Config&)> change;  // applied to the defaults below
  };
  // Defaults with a terminal and editors, so that a member that falls back is told apart from one
  // that is emptied.
  Config defaults;
  defaults.terminal = "/usr/share/applications/org.gnome.Console.desktop";
  defaults.editors = {"/usr/share/applications/code.desktop"};
  // Types are not converted: 0, "false" and null leave showTerminal as it was. An empty string or
  // an empty list is a real value and replaces the default. A list with one element of the wrong
  // type is refused as a whole, so ["/a.desktop", 1] gives the default editors and not a shortened
  // list.
  const Row rows[] = {
      {R"({})", [](Config&) {}},
      {R"({"showTerminal": false})", [](Config& c) { c.showTerminal = false; }},
      {R"({"showTerminal": 0})", [](Config&) {}},
      {R"({"showTerminal": "false"})", [](Config&) {}},
      {R"({"showTerminal": null})", [](Config&) {}},
      {R"({"showNewFile": "true", "showCopyPath": false})", [](Config& c) { c.showCopyPath = false; }},
      {R"({"terminal": ""})", [](Config& c) { c.terminal = ""; }},
      {R"({"terminal": 5, "showOmbrix": false})", [](Config& c) { c.showOmbrix = false; }},
      {R"({"terminal": ["\/usr\/bin\/foot"]})", [](Config&) {}},
      {R"({"terminal": "\/usr\/bin\/foot"})", [](Config& c) { c.terminal = "/usr/bin/foot"; }},
      {R"({"terminal": "/usr/bin/foot"})", [](Config& c) { c.terminal = "/usr/bin/foot"; }},
      {R"({"editors": []})", [](Config& c) { c.editors.clear(); }},
      {R"({"editors": ["\/a.desktop", 1]})", [](Config&) {}},
      {R"({"editors": ["\/a.desktop", null]})", [](Config&) {}},
      {R"({"editors": "\/a.desktop"})", [](Config&) {}},
      {R"({"editors": ["b", "a", "b"]})", [](Config& c) { c.editors = {"b", "a", "b"}; }},
      {R"({"editors": ["\/opt\/编辑 器\/\"x\"\nb.desktop"]})",
       [](Config& c) { c.editors = {"/opt/编辑 器/\"x\"\nb.desktop"}; }},
      {R"({"unknown": {"deep": [1, 2]}, "showImageTools": false})", [](Config& c) { c.showImageTools = false; }},
      {"\xef\xbb\xbf{\"showCutPaste\": false}", [](Config& c) { c.showCutPaste = false; }},  // byte-order mark
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.json);
    // The second argument supplies the fallback values; the tests further down call decode without
    // it.
    const std::optional<Config> decoded = Config::decode(row.json, defaults);
    ASSERT_TRUE(decoded.has_value());
    // Starting from the defaults means the comparison also covers the members a row does not
    // mention, so a change that leaks into another member fails here.
    Config wanted = defaults;
    row.change(wanted);
    EXPECT_EQ(*decoded, wanted);
  }
}

// Unlike a bad member, text that is broken or is not an object at the top gives no Config at all,
// not even one filled from defaults.
TEST(Config, RefusesTextThatIsNotAJsonObject) {
  const std::string valid = Config().encode();
  // The last row passes its length, 8 bytes of object, the NUL and 7 of garbage, because a string
  // built from the bare literal would end at the NUL. What remained, {"a": 1}, would be a good
  // object with an unknown member.
  const std::string rows[] = {
      "",
      "[]",
      "null",
      "\"text\"",
      "42",
      "not json",
      "{\"showTerminal\": false,}",
      valid.substr(0, valid.size() / 2),          // truncated
      "{\"terminal\": \"\xff\xfe\"}",             // not UTF-8
      std::string(200000, '[') + std::string(200000, ']'),  // deep, and an array
      std::string("{\"a\": 1}\0garbage", 16),
  };
  for (const std::string& text : rows) {
    // Cut to 60 characters, or a failure on the row of brackets would print 400000 of them.
    SCOPED_TRACE(text.substr(0, 60));
    EXPECT_FALSE(Config::decode(text).has_value());
  }
}

// Size alone is no reason to refuse a file, and an unknown member nested right up to the limit is
// skipped without disturbing what follows it.
TEST(Config, DecodesLongFiles) {
  // 63 arrays inside the object, which is itself level 1, make exactly the 64 levels allowed.
  std::string text = "{\"junk\": " + std::string(63, '[') + std::string(63, ']') + ", \"showOmbrix\": false, ";
  text += "\"editors\": [";
  // The comma goes before each element but the first. The slash is written in its escaped form, so
  // the element for 7 is "\/e7" in the text and "/e7" once decoded.
  for (int i = 0; i < 200000; ++i) text += (i ? ",\"\\/e" : "\"\\/e") + std::to_string(i) + "\"";
  text += "]}";
  const std::optional<Config> decoded = Config::decode(text);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_FALSE(decoded->showOmbrix);
  // Asserted before back() is called, which needs a list that is not empty.
  ASSERT_EQ(decoded->editors.size(), 200000u);
  EXPECT_EQ(decoded->editors.back(), "/e199999");
}

// problemIn returns nothing for usable text and otherwise a reason with a position, where lines
// and columns count from 1.
TEST(Config, SaysWhyAndWhereTextIsNotSettings) {
  const std::string deeper(65, '[');
  struct Row {
    std::string text;
    std::optional<std::string> problem;  // how it begins
  } rows[] = {
      {Config().encode(), std::nullopt},
      {"{\"junk\": " + std::string(63, '[') + std::string(63, ']') + "}", std::nullopt},  // 64 levels
      {"{\"s\": \"" + deeper + "{{{\\\"\", \"t\": [[]]}", std::nullopt},  // brackets in strings
      {"{\n  \"junk\" : " + deeper, "nested deeper than 64 levels at line 2, column 75"},  // the object is level 1
      {std::string(30 << 20, '['), "nested deeper than 64 levels at line 1, column 65"},
      {"{\n\"showTerminal\": fal}", "parse error at line 2, column 20: syntax error"},
      {"{\"terminal\": \"\xff\"}", "parse error at line 1, column 15: syntax error"},
      {"[]", "not a JSON object"},
      {std::string("{}\0x", 4), "a NUL byte at line 1, column 3"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text.substr(0, 60));
    const std::optional<std::string> problem = Config::problemIn(row.text);
    // Fatal on a mismatch, because the lines below dereference both values once problem is set.
    ASSERT_EQ(problem.has_value(), row.problem.has_value());
    if (problem) {
      EXPECT_EQ(problem->substr(0, row.problem->size()), *row.problem);  // the parser says more
    }
    // The two functions must agree: text has a problem exactly when decode refuses it.
    EXPECT_EQ(Config::decode(row.text).has_value(), !row.problem.has_value());
  }
}

// Pins the layout: members sorted by name, a space on both sides of the colon, slashes escaped,
// Chinese text left as it is, and no newline after the closing brace.
TEST(Config, WritesTheExactForm) {
  Config config;
  config.showOmbrix = false;
  config.terminal = "/usr/share/applications/com.mitchellh.ghostty.desktop";
  config.editors = {"/usr/share/applications/code.desktop", "/opt/编辑器 \"新\"/a\\b\n.desktop"};
  EXPECT_EQ(config.encode(),
            "{\n"
            "  \"editors\" : [\n"
            "    \"\\/usr\\/share\\/applications\\/code.desktop\",\n"
            "    \"\\/opt\\/编辑器 \\\"新\\\"\\/a\\\\b\\n.desktop\"\n"
            "  ],\n"
            "  \"showCopyPath\" : true,\n"
            "  \"showCutPaste\" : true,\n"
            "  \"showImageTools\" : true,\n"
            "  \"showNewFile\" : true,\n"
            "  \"showOmbrix\" : false,\n"
            "  \"showOpenWith\" : true,\n"
            "  \"showTerminal\" : true,\n"
            "  \"terminal\" : \"\\/usr\\/share\\/applications\\/com.mitchellh.ghostty.desktop\"\n"
            "}");

  // An empty list stays on one line as [] and an empty terminal is still written, so reading the
  // file back gives "emptied" and not "missing", which would bring the default back.
  config.editors.clear();
  config.terminal.clear();
  const std::string empty = config.encode();
  EXPECT_NE(empty.find("  \"editors\" : [],\n"), std::string::npos) << empty;
  // The closing brace in the pattern also proves that terminal is the last member, with no comma
  // after it.
  EXPECT_NE(empty.find("  \"terminal\" : \"\"\n}"), std::string::npos) << empty;
}

TEST(Config, WrittenFormReadsBackEqual) {
  const Config rows[] = {Config(), nonDefault(), with([](Config& c) {
                                                   c.terminal = "/usr/bin/x-terminal-emulator";
                                                   c.editors = {"/usr/share/applications/code.desktop"};
                                                 })};
  for (const Config& config : rows) {
    const std::optional<Config> back = Config::decode(config.encode());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, config);
  }
  // Bytes that are not UTF-8 are replaced, so the written file still reads back.
  const std::optional<Config> repaired = Config::decode(with([](Config& c) { c.terminal = "a\xff" "b"; }).encode());
  ASSERT_TRUE(repaired.has_value());
  // The byte \xff comes back as the three bytes of U+FFFD, the replacement character. The literals
  // are split before "b" because a hex escape would otherwise take the b as one more digit.
  EXPECT_EQ(repaired->terminal, "a\xef\xbf\xbd" "b");
}

// Runs the picking rule alone, with a lookup that answers from the row, so the result does not
// depend on the machine.
TEST(Config, DefaultsFollowTheDesktopAndWhatIsInstalled) {
  // Each installed name is found at /apps/<name>.
  const std::string ghostty = "com.mitchellh.ghostty.desktop", console = "org.gnome.Console.desktop",
                    gnomeTerminal = "org.gnome.Terminal.desktop", konsole = "org.kde.konsole.desktop",
                    xfceTerminal = "xfce4-terminal.desktop", mateTerminal = "mate-terminal.desktop",
                    system = "x-terminal-emulator", sublime = "sublime_text.desktop", code = "code.desktop",
                    textEditor = "org.gnome.TextEditor.desktop", gedit = "org.gnome.gedit.desktop",
                    kate = "org.kde.kate.desktop", kwrite = "org.kde.kwrite.desktop",
                    mousepad = "org.xfce.mousepad.desktop", pluma = "pluma.desktop", xed = "org.x.editor.desktop";
  // Being a sorted set, this holds no order of preference; the order expected in the rows has to
  // come from pick.
  const std::set<std::string> allEditors{sublime, code, textEditor, gedit, kate, kwrite, mousepad, pluma, xed};
  struct Row {
    const char* desktop;
    std::set<std::string> installed;
    std::string terminal;  // a name from the list, or a full path when nothing was found
    std::vector<std::string> editors;
  };
  // The desktop is a colon-separated list matched without regard to case, as "ubuntu:GNOME" and
  // "mate" show. A terminal of the desktop itself beats x-terminal-emulator, which beats the usual
  // ones of other desktops. For editors, sublime and code stay in front, then come the desktop's
  // own, then the rest: KDE moves kate and kwrite ahead of textEditor.
  const Row rows[] = {
      {"", {}, "/usr/bin/x-terminal-emulator", {}},
      {"GNOME", {ghostty, console}, ghostty, {}},
      {"ubuntu:GNOME", {gnomeTerminal, console, konsole, system}, console, {}},
      {"GNOME-Flashback:GNOME", {gnomeTerminal, konsole, system}, gnomeTerminal, {}},
      {"KDE", {gnomeTerminal, konsole, kate, textEditor}, konsole, {kate, textEditor}},
      {"XFCE", {konsole, xfceTerminal, kate, mousepad}, xfceTerminal, {mousepad, kate}},
      {"MATE", {konsole, mateTerminal, kate, pluma}, mateTerminal, {pluma, kate}},
      {"X-Cinnamon", {konsole, gnomeTerminal, textEditor, xed}, gnomeTerminal, {xed, textEditor}},
      {"mate", {konsole, mateTerminal}, mateTerminal, {}},
      // The desktop's own terminal is missing: the system's choice, then any usual one.
      {"MATE", {konsole, system}, system, {}},
      {"sway", {xfceTerminal, konsole}, konsole, {}},
      {"", allEditors, "/usr/bin/x-terminal-emulator",
       {sublime, code, textEditor, gedit, kate, kwrite, mousepad, pluma, xed}},
      {"KDE", allEditors, "/usr/bin/x-terminal-emulator",
       {sublime, code, kate, kwrite, textEditor, gedit, mousepad, pluma, xed}},
  };
  const auto at = [](const std::string& name) { return "/apps/" + name; };
  for (const Row& row : rows) {
    const ConfigDefaults::Applications picked =
        ConfigDefaults::pick(row.desktop, [&](const std::string& name) -> std::optional<std::string> {
          if (row.installed.contains(name)) return at(name);
          return std::nullopt;
        });
    // A leading slash marks the fixed path used when no terminal is found; other names go through
    // the same mapping as the lookup.
    EXPECT_EQ(picked.terminal, row.terminal.starts_with("/") ? row.terminal : at(row.terminal)) << row.desktop;
    std::vector<std::string> editors;
    for (const auto& editor : row.editors) editors.push_back(at(editor));
    EXPECT_EQ(picked.editors, editors) << row.desktop;
  }
}

// The real lookup: entries in the session's application folders, programs on its PATH.
TEST(Config, DefaultsAreEntriesWhoseProgramIsInstalled) {
  TestSupport::TempDir dir;
  // The mode matters: writing the file alone does not make it a program that a search of PATH
  // would accept.
  const auto executable = [&](const std::string& name) {
    TestSupport::writeFile(dir / "bin" / name, "#!/bin/sh\n");
    ::chmod((dir / "bin" / name).c_str(), 0755);
  };
  // Returns the full path of the entry, since that is what the picked terminal and editors are
  // compared with.
  const auto entry = [&](const std::string& folder, const std::string& name, const std::string& keys) {
    TestSupport::writeFile(dir / folder / "applications" / name, "[Desktop Entry]\nType=Application\nName=N\n" + keys + "\n");
    return (dir / folder / "applications" / name).string();
  };
  for (const char* name : {"mate-terminal", "pluma", "kate"}) executable(name);
  const auto mateTerminal = entry("home", "mate-terminal.desktop", "Exec=mate-terminal");
  entry("system", "mate-terminal.desktop", "Exec=mate-terminal");  // behind the user's own copy
  entry("system", "org.kde.konsole.desktop", "Exec=konsole");       // not installed
  const auto pluma = entry("system", "pluma.desktop", "TryExec=pluma\nExec=pluma %U");
  const auto kate = entry("more", "org.kde.kate.desktop", "Exec=kate -b %U");
  // Left out of the results although kate exists, because the program named by TryExec is missing.
  entry("system", "org.gnome.TextEditor.desktop", "TryExec=gnome-text-editor\nExec=kate");
  // Here Exec holds a quoted absolute path, so the program must be unquoted and checked where it
  // is, without PATH. It also shows that the entry counts by its own name, even though it runs
  // kate.
  const auto mousepad = entry("more", "org.xfce.mousepad.desktop", "Exec=\"" + (dir / "bin" / "kate").string() + "\" %F");
  setenv("XDG_DATA_HOME", (dir / "home").c_str(), 1);
  // The order counts: "system" is searched before "more", and both come after the home folder.
  setenv("XDG_DATA_DIRS", ((dir / "system").string() + ":" + (dir / "more").string()).c_str(), 1);
  // Replaces PATH entirely, so programs of the machine running the test cannot turn up in the
  // results.
  setenv("PATH", (dir / "bin").c_str(), 1);

  struct Row {
    const char* desktop;
    std::string terminal;
    std::vector<std::string> editors;
  };
  // For KDE the konsole entry exists but its program does not, so the terminal falls through to
  // mate-terminal. The editors found are the same three in each row, with the desktop's own moved
  // to the front.
  const Row rows[] = {
      {"MATE", mateTerminal, {pluma, kate, mousepad}},
      {"ubuntu:KDE", mateTerminal, {kate, mousepad, pluma}},
      {"XFCE", mateTerminal, {mousepad, kate, pluma}},
  };
  for (const Row& row : rows) {
    setenv("XDG_CURRENT_DESKTOP", row.desktop, 1);
    // Reads the environment anew on each call, which is why changing the desktop in the loop has
    // an effect.
    const ConfigDefaults::Applications picked = ConfigDefaults::installed();
    EXPECT_EQ(picked.terminal, row.terminal) << row.desktop;
    EXPECT_EQ(picked.editors, row.editors) << row.desktop;
  }
  // Debian's choice of terminal, found on PATH, before the usual ones of another desktop.
  executable("x-terminal-emulator");
  setenv("XDG_CURRENT_DESKTOP", "KDE", 1);
  // The result is the path of the program itself, not of a desktop entry, and it now comes before
  // mate-terminal.
  EXPECT_EQ(ConfigDefaults::installed().terminal, (dir / "bin" / "x-terminal-emulator").string());
}
