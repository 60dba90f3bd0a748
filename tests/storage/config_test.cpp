#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>

#include "storage/config.h"
#include "storage/config_defaults.h"

namespace {

Config with(const std::function<void(Config&)>& change) {
  Config config;
  change(config);
  return config;
}

Config nonDefault() {
  return with([](Config& c) {
    c.showNewFile = c.showTerminal = c.showOpenWith = c.showCopyPath = false;
    c.showCutPaste = c.showImageTools = c.showOmbrix = false;
    c.terminal = "/opt/终端 \"Q\"/bin\\term\n";
    c.editors = {"/usr/share/applications/a b.desktop", "", "/usr/share/applications/a b.desktop", "编辑器\t\x01"};
  });
}

}  // namespace

TEST(Config, DecodesEachMemberOnItsOwn) {
  struct Row {
    const char* json;
    std::function<void(Config&)> change;  // applied to the default record
  };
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
    const std::optional<Config> decoded = Config::decode(row.json);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, with(row.change));
  }
}

TEST(Config, RefusesTextThatIsNotAJsonObject) {
  const std::string valid = Config().encode();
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
    SCOPED_TRACE(text.substr(0, 60));
    EXPECT_FALSE(Config::decode(text).has_value());
  }
}

TEST(Config, DecodesLongFiles) {
  std::string text = "{\"junk\": " + std::string(63, '[') + std::string(63, ']') + ", \"showOmbrix\": false, ";
  text += "\"editors\": [";
  for (int i = 0; i < 200000; ++i) text += (i ? ",\"\\/e" : "\"\\/e") + std::to_string(i) + "\"";
  text += "]}";
  const std::optional<Config> decoded = Config::decode(text);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_FALSE(decoded->showOmbrix);
  ASSERT_EQ(decoded->editors.size(), 200000u);
  EXPECT_EQ(decoded->editors.back(), "/e199999");
}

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
    ASSERT_EQ(problem.has_value(), row.problem.has_value());
    if (problem) {
      EXPECT_EQ(problem->substr(0, row.problem->size()), *row.problem);  // the parser says more
    }
    EXPECT_EQ(Config::decode(row.text).has_value(), !row.problem.has_value());
  }
}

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

  config.editors.clear();
  config.terminal.clear();
  const std::string empty = config.encode();
  EXPECT_NE(empty.find("  \"editors\" : [],\n"), std::string::npos) << empty;
  EXPECT_NE(empty.find("  \"terminal\" : \"\"\n}"), std::string::npos) << empty;
}

TEST(Config, WrittenFormReadsBackEqual) {
  const Config rows[] = {Config(), nonDefault(), with([](Config& c) { c.editors.clear(); })};
  for (const Config& config : rows) {
    const std::optional<Config> back = Config::decode(config.encode());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, config);
  }
  // Bytes that are not UTF-8 are replaced, so the written file still reads back.
  const std::optional<Config> repaired = Config::decode(with([](Config& c) { c.terminal = "a\xff" "b"; }).encode());
  ASSERT_TRUE(repaired.has_value());
  EXPECT_EQ(repaired->terminal, "a\xef\xbf\xbd" "b");
}

TEST(Config, DefaultsComeFromTheInstalledApplications) {
  const std::string apps = "/usr/share/applications/";
  struct Row {
    std::set<std::string> installed;
    std::string terminal;
    std::vector<std::string> editors;
  };
  const Row rows[] = {
      {{}, "/usr/bin/x-terminal-emulator", {}},
      {{apps + "com.mitchellh.ghostty.desktop", apps + "org.gnome.Console.desktop"},
       apps + "com.mitchellh.ghostty.desktop", {}},
      {{apps + "xfce4-terminal.desktop", apps + "org.kde.konsole.desktop"}, apps + "org.kde.konsole.desktop", {}},
      {{apps + "org.gnome.Terminal.desktop", apps + "org.gnome.Console.desktop"}, apps + "org.gnome.Console.desktop", {}},
      {{apps + "org.gnome.Terminal.desktop", apps + "org.kde.kate.desktop"},
       apps + "org.gnome.Terminal.desktop", {apps + "org.kde.kate.desktop"}},
      {{apps + "org.kde.kate.desktop", apps + "org.gnome.TextEditor.desktop", apps + "code.desktop",
        apps + "sublime_text.desktop"},
       "/usr/bin/x-terminal-emulator",
       {apps + "sublime_text.desktop", apps + "code.desktop", apps + "org.gnome.TextEditor.desktop",
        apps + "org.kde.kate.desktop"}},
  };
  for (const Row& row : rows) {
    const ConfigDefaults::Applications picked =
        ConfigDefaults::pick([&](const std::string& path) { return row.installed.contains(path); });
    EXPECT_EQ(picked.terminal, row.terminal);
    EXPECT_EQ(picked.editors, row.editors);
  }
}
