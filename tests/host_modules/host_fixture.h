#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host_module.h"
#include "support/commands.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

// A fresh storage root shared with every `tandrel` the test starts, a work folder, and the
// module under test (loaded once per process, as its file manager does).
class HostModuleTest : public ::testing::Test {
 protected:
  HostModuleTest();

  std::filesystem::path file(const std::string& name, const std::string& bytes = "x");
  // The labels that lead to a picture tool: inside its group's submenu where the host has them.
  std::vector<std::string> pictureTool(const std::string& group, const std::string& tool) const;

  std::filesystem::path root;
  TestSupport::TempDir work;
  HostModules::HostModule& host;
};

// The file: URIs of paths, as the file managers give them, and of one path.
std::vector<std::string> uris(const std::vector<std::filesystem::path>& paths);
std::string uri(const std::filesystem::path& path);

using TestSupport::Ran, TestSupport::makePicture, TestSupport::pngSize, TestSupport::runProgram, TestSupport::waitFor;

// The built `tandrel` with these arguments.
Ran runTandrel(std::vector<std::string> arguments);
