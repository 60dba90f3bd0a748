// Caja's Preferences › Extensions enables Configure for an extension whose object is configurable;
// the button starts the settings window beside the command.
#include <gtest/gtest.h>
#include <libcaja-extension/caja-configurable.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "host_module.h"
#include "support/temp_dir.h"

TEST(CajaConfigure, ConfigureStartsTheSettingsWindowBesideTheCommand) {
  TestSupport::useFreshRoot();
  TestSupport::TempDir bin;
  const auto started = bin / "started";
  TestSupport::writeFile(bin / "tandrel-settings", "#!/bin/sh\necho \"$#\" > '" + started.string() + "'\n");
  ::chmod((bin / "tandrel-settings").c_str(), 0755);
  setenv("TANDREL_COMMAND", (bin / "tandrel").c_str(), 1);

  GObject* provider = HostModules::hostModule().provider;
  ASSERT_TRUE(CAJA_IS_CONFIGURABLE(provider));
  caja_configurable_run_config(CAJA_CONFIGURABLE(provider));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!std::filesystem::exists(started) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(std::filesystem::exists(started));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(TestSupport::readFile(started), "0\n");  // no arguments: the window as a user starts it
}
