#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "module_harness.h"
#include "support/commands.h"
#include "support/temp_dir.h"

// A fresh storage root shared with every `tandrel` the test starts, a work folder, and the
// module's menu provider (loaded once per process, as Nautilus does).
class NautilusModuleTest : public ::testing::Test {
 protected:
  NautilusModuleTest();

  std::filesystem::path file(const std::string& name, const std::string& bytes = "x");

  std::filesystem::path root;
  TestSupport::TempDir work;
  NautilusMenuProvider* provider;
};

using TestSupport::CommandResult, TestSupport::makePicture, TestSupport::pngSize, TestSupport::runCommand,
    TestSupport::waitFor;

// The built `tandrel` with these arguments.
CommandResult runTandrel(std::vector<std::string> arguments);
