#include <gtest/gtest.h>

#include <KPluginMetaData>
#include <QJsonDocument>
#include <QJsonObject>

#include "dolphin_fixture.h"

namespace {

using DolphinHarness::find;

// Libraries that must never be loaded into the file manager by the plugin: codecs, our HTTP
// client and the GTK toolkit. (KF6's KIO brings libcurl-gnutls through Qt's network module
// itself; ours is libcurl.so.)
const char* const forbidden[] = {"libvips", "libheif", "libcurl.so", "libgtk", "libgdk", "libtandrel-images",
                                 "libtandrel-companion"};

TEST(DolphinPluginDependenciesTest, PluginLinksNoCodecHttpClientOrGtk) {
  // ldd lists the whole closure of needed libraries.
  const auto listed = runProgram({"/usr/bin/ldd", DolphinHarness::pluginFile()}, TestSupport::captured);
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("libtandrel-core"), std::string::npos) << listed.out;
  EXPECT_EQ(listed.out.find("not found"), std::string::npos) << listed.out;
  for (const char* library : forbidden) EXPECT_EQ(listed.out.find(library), std::string::npos) << library;
}

// What Dolphin reads before loading the plugin is the metadata moc embedded from tandrel.json:
// it must be the file as it is now, after a single build.
TEST(DolphinPluginMetadataTest, IsTheSourceFile) {
  DolphinHarness::ensureApplication();
  const KPluginMetaData embedded(QString::fromStdString(DolphinHarness::pluginFile()));
  const QJsonObject source =
      QJsonDocument::fromJson(QByteArray::fromStdString(TestSupport::readFile(DOLPHIN_PLUGIN_JSON))).object();
  ASSERT_FALSE(source.isEmpty());
  EXPECT_EQ(embedded.rawData(), source);
  EXPECT_EQ(embedded.pluginId(), QStringLiteral("tandrel"));
}

class DolphinMenuLoadingTest : public DolphinPluginTest {};

TEST_F(DolphinMenuLoadingTest, BuildingMenusLoadsNoCodec) {
  TestSupport::makePicture(work.path() / "picture.png", 8, 8);
  const auto actions = actionsFor({work.path() / "picture.png", file("a.heic")});
  EXPECT_NO_THROW(find(actions, {"图片", "转为 PNG"}));

  const std::string maps = TestSupport::readFile("/proc/self/maps");
  for (const char* library : forbidden) EXPECT_EQ(maps.find(library), std::string::npos) << library;
}

}  // namespace
