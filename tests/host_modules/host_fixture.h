#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host_module.h"
#include "support/commands.h"
#include "support/temp_dir.h"

// A fresh storage root shared with every `tandrel` the test starts, a work folder, and the
// module under test (loaded once per process, as its file manager does).
class HostModuleTest : public ::testing::Test {
 protected:
  HostModuleTest();

  std::filesystem::path file(const std::string& name, const std::string& bytes = "x");

  std::filesystem::path root;
  TestSupport::TempDir work;
  HostModules::HostModule& host;
};

// The file: URIs of paths, as the file managers give them, and of one path.
std::vector<std::string> uris(const std::vector<std::filesystem::path>& paths);
std::string uri(const std::filesystem::path& path);

using TestSupport::CommandResult, TestSupport::makePicture, TestSupport::pngSize, TestSupport::runCommand,
    TestSupport::waitFor;

// The built `tandrel` with these arguments.
CommandResult runTandrel(std::vector<std::string> arguments);
