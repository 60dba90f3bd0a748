#include <gtest/gtest.h>

#include "nautilus_fixture.h"

namespace {

using NautilusHarness::FileList;
using NautilusHarness::MenuItems;

// Libraries that must never be loaded into the file manager by the module: codecs, the HTTP
// client and GUI toolkits.
const char* const forbidden[] = {"libvips", "libheif", "libcurl", "libgtk", "libgdk", "libtandrel-images",
                                 "libtandrel-companion"};

TEST(ModuleDependenciesTest, ModuleLinksNoCodecHttpClientOrToolkit) {
  // ldd lists the whole closure of needed libraries, the module's own NEEDED entries first.
  const auto listed = runCommand({"/usr/bin/ldd", NAUTILUS_MODULE});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("libtandrel-core"), std::string::npos) << listed.out;
  EXPECT_EQ(listed.out.find("not found"), std::string::npos) << listed.out;
  for (const char* library : forbidden) EXPECT_EQ(listed.out.find(library), std::string::npos) << library;
}

class MenuLoadingTest : public NautilusModuleTest {};

TEST_F(MenuLoadingTest, BuildingMenusLoadsNoCodec) {
  makePicture(work.path() / "picture.png", 8, 8);
  FileList files(std::vector<std::filesystem::path>{work.path() / "picture.png", file("a.heic")});
  MenuItems items(nautilus_menu_provider_get_file_items(provider, files.get()));
  EXPECT_NO_THROW(items.find({"图片", "转为 PNG"}));

  const std::string maps = TestSupport::readFile("/proc/self/maps");
  for (const char* library : forbidden) EXPECT_EQ(maps.find(library), std::string::npos) << library;
}

}  // namespace
