// The icon names the menus show, against the icon themes installed on this release: GNOME's
// Adwaita and KDE's Breeze, read from their own index (the themes they inherit from left out, so
// a name only a legacy theme has counts as missing).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/common/item_icons.h"

namespace {

namespace fs = std::filesystem;

// The names a theme draws: the files in the folders its index.theme lists.
std::set<std::string> themeIcons(const fs::path& theme) {
  std::ifstream index(theme / "index.theme");
  std::string line;
  std::set<std::string> names;
  while (std::getline(index, line)) {
    if (!line.starts_with("Directories=") && !line.starts_with("ScaledDirectories=")) continue;
    std::stringstream folders(line.substr(line.find('=') + 1));
    std::string folder;
    std::error_code error;
    while (std::getline(folders, folder, ','))
      for (const auto& file : fs::directory_iterator(theme / folder, error))
        if (const auto ext = file.path().extension(); ext == ".svg" || ext == ".png")
          names.insert(file.path().stem().string());
  }
  return names;
}

std::string joined(std::span<const std::string_view> names) {
  std::string text;
  for (std::string_view name : names) text += std::string(text.empty() ? "" : " ") + std::string(name);
  return text;
}

struct Theme {
  const char* folder;
  std::set<std::string> icons;
};

class IconThemeTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (auto& theme : themes) theme.icons = themeIcons(fs::path("/usr/share/icons") / theme.folder);
  }
  static inline Theme themes[] = {{"Adwaita", {}}, {"breeze", {}}};
};

TEST_F(IconThemeTest, TheThemesAreInstalled) {
  // scripts/install-deps.sh installs both; an empty theme would let every check below pass.
  for (const auto& theme : themes) EXPECT_GT(theme.icons.size(), 100u) << "/usr/share/icons/" << theme.folder;
}

// Every symbol gets a name the theme draws, chosen the way a host that reads the theme chooses.
TEST_F(IconThemeTest, EverySymbolShowsAnIconOfEachTheme) {
  for (const auto& theme : themes) {
    const Hosts::ThemeHasIcon has = [&](const std::string& name) { return theme.icons.contains(name); };
    for (const auto& chain : Hosts::iconChains()) {
      const std::string shown = Hosts::iconName(MenuImage{MenuImage::Kind::symbol, std::string(chain.symbol)}, has);
      EXPECT_TRUE(theme.icons.contains(shown))
          << theme.folder << " draws none of " << joined(chain.names) << " for " << chain.symbol;
    }
    bool editor = false;
    for (std::string_view name : Hosts::editorIcons()) editor = editor || theme.icons.contains(std::string(name));
    EXPECT_TRUE(editor) << theme.folder << " draws none of " << joined(Hosts::editorIcons());
  }
}

// The first name is the one a host that cannot ask its theme shows: both themes should draw it,
// Breeze 5's terminal aside (it has no symbolic one; its chain goes on to the coloured icon).
TEST_F(IconThemeTest, FirstNamesAreDrawnByBothThemes) {
  for (const auto& theme : themes)
    for (const auto& chain : Hosts::iconChains()) {
      const std::string first(chain.names.front());
      if (first == "utilities-terminal-symbolic" && std::string(theme.folder) == "breeze" &&
          theme.icons.contains("utilities-terminal"))
        continue;
      EXPECT_TRUE(theme.icons.contains(first)) << theme.folder << " has no " << first;
    }
}

// The icons of the module listings: Dolphin's Context Menu settings and Caja's Extensions.
TEST_F(IconThemeTest, ModuleListingIconsAreInBothThemes) {
  const fs::path listings[] = {fs::path(TANDREL_SOURCE_DIR) / "hosts/dolphin/tandrel.json",
                               fs::path(TANDREL_SOURCE_DIR) / "hosts/caja/tandrel.caja-extension.in"};
  for (const auto& listing : listings) {
    std::ifstream file(listing);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string icon;
    if (auto at = text.find("\"Icon\": \""); at != std::string::npos) {
      at += 9;
      icon = text.substr(at, text.find('"', at) - at);
    } else if (at = text.find("\nIcon="); at != std::string::npos) {
      at += 6;
      icon = text.substr(at, text.find('\n', at) - at);
    }
    ASSERT_FALSE(icon.empty()) << listing << " names no icon";
    for (const auto& theme : themes) EXPECT_TRUE(theme.icons.contains(icon)) << theme.folder << " has no " << icon;
  }
}

}  // namespace
