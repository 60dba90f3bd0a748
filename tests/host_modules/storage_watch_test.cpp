#include <gtest/gtest.h>

#include <fstream>
#include <utility>

#include "actions/cut_list.h"
#include "host_fixture.h"
#include "storage/config_store.h"
#include "storage/log.h"
#include "storage/paths.h"

namespace {

using HostModules::MenuItems;

// File managers that build their menus ahead of the right-click hear from the module when the
// settings, the cut list or the templates change, and then ask again.
class StorageWatchTest : public HostModuleTest {
 protected:
  StorageWatchTest() {
    Config config = ConfigStore::defaults();
    config.showOmbrix = false;
    EXPECT_TRUE(ConfigStore::save(config));
    if (host.emitsItemsUpdated)
      handler = g_signal_connect(host.provider, "items-updated",
                                 G_CALLBACK(+[](GObject*, gpointer count) { ++*static_cast<int*>(count); }), &signals);
  }
  ~StorageWatchTest() override {
    if (handler != 0) g_signal_handler_disconnect(host.provider, handler);
  }

  // Runs the main loop, where the file monitors deliver, until the provider signals or time is up.
  bool signalled(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (signals == 0 && std::chrono::steady_clock::now() < end)
      if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(10000);
    const bool any = signals > 0;
    signals = 0;
    return any;
  }

  int signals = 0;
  gulong handler = 0;
};

TEST_F(StorageWatchTest, ChangedCutListAndTemplatesAnnounceNewMenus) {
  if (!host.emitsItemsUpdated) GTEST_SKIP() << host.name << " asks for its menu on every right-click";
  ASSERT_TRUE(MenuItems(host.folderItems(uri(work.path()))).find({"新建文件"}).submenu.size() > 0);
  signalled(std::chrono::milliseconds(300));  // what earlier tests in this process left behind

  Actions::setCut({file("cut me.txt")});
  EXPECT_TRUE(signalled()) << "no signal after the cut list changed";
  EXPECT_NO_THROW(MenuItems(host.folderItems(uri(work.path()))).find({"粘贴到这里（1 项）"}));

  TestSupport::writeFile(Paths::templates() / "新 模板.md", "");
  EXPECT_TRUE(signalled()) << "no signal after a template was added";
  EXPECT_NO_THROW(MenuItems(host.folderItems(uri(work.path()))).find({"新建文件", "新 模板.md"}));

  Config config = ConfigStore::defaults();
  config.showOmbrix = false;
  config.showTerminal = false;
  ASSERT_TRUE(ConfigStore::save(config));
  EXPECT_TRUE(signalled()) << "no signal after the settings changed";
  EXPECT_THROW(MenuItems(host.folderItems(uri(work.path()))).find({"在这里打开终端"}), std::runtime_error);

  // The log shares the folder and is written on every action: it announces nothing.
  for (int i = 0; i < 20; ++i) Log::write("x");
  Log::flush();
  EXPECT_FALSE(signalled(std::chrono::milliseconds(1500)));
}

// An editor that saves a template line by line changes it sixty times in a moment; the file
// manager rebuilds its menus once for the burst, not once per change.
TEST_F(StorageWatchTest, ABurstOfChangesAnnouncesOneNewMenu) {
  if (!host.emitsItemsUpdated) GTEST_SKIP() << host.name << " asks for its menu on every right-click";
  const std::filesystem::path grows = Paths::templates() / "grows.md";
  TestSupport::writeFile(grows, "");
  ASSERT_NO_THROW(MenuItems(host.folderItems(uri(work.path()))).find({"新建文件", "grows.md"}));  // watching from here
  signalled(std::chrono::milliseconds(1500));  // the template's arrival and what came before

  for (int i = 0; i < 60; ++i) std::ofstream(grows, std::ios::app) << "line " << i << "\n";
  int count = 0;
  for (const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
       std::chrono::steady_clock::now() < end;) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(10000);
    count += std::exchange(signals, 0);
  }
  EXPECT_GE(count, 1);
  EXPECT_LE(count, 2);  // a burst that straddles the end of one quiet time
}

}  // namespace
