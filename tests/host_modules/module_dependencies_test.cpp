#include <gtest/gtest.h>

#include "host_fixture.h"

namespace {

using HostModules::MenuItems;

// Libraries that must never be loaded into the file manager by the module: codecs and the HTTP
// client. The GTK3 file managers' own extension libraries bring GTK; the module itself must not
// ask for it.
const char* const forbidden[] = {"libvips", "libheif", "libcurl", "libtandrel-images", "libtandrel-companion"};
const char* const toolkits[] = {"libgtk", "libgdk"};

TEST(ModuleDependenciesTest, ModuleLinksNoCodecHttpClientOrToolkit) {
  // ldd lists the whole closure of needed libraries.
  const auto listed = runCommand({"/usr/bin/ldd", MODULE_PATH});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("libtandrel-core"), std::string::npos) << listed.out;
  EXPECT_EQ(listed.out.find("not found"), std::string::npos) << listed.out;
  for (const char* library : forbidden) EXPECT_EQ(listed.out.find(library), std::string::npos) << library;
  // The module's own NEEDED entries.
  const auto needed = runCommand({"/usr/bin/readelf", "-d", MODULE_PATH});
  ASSERT_EQ(needed.status, 0) << needed.err;
  for (const char* library : toolkits) EXPECT_EQ(needed.out.find(library), std::string::npos) << library;
}

class MenuLoadingTest : public HostModuleTest {};

TEST_F(MenuLoadingTest, BuildingMenusLoadsNoCodec) {
  makePicture(work.path() / "picture.png", 8, 8);
  MenuItems items(host.fileItems(uris({work.path() / "picture.png", file("a.heic")})));
  EXPECT_NO_THROW(items.find({"图片", "转为 PNG"}));

  const std::string maps = TestSupport::readFile("/proc/self/maps");
  for (const char* library : forbidden) EXPECT_EQ(maps.find(library), std::string::npos) << library;
}

}  // namespace
