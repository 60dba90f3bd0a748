#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host_module.h"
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

struct CommandResult {
  int status = -1;  // the exit status, or -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// Runs a program from an argument vector and waits for it.
CommandResult runCommand(const std::vector<std::string>& arguments);

// The built `tandrel` with these arguments.
CommandResult runTandrel(std::vector<std::string> arguments);

// Polls until the condition holds or the time is up; returns the condition's last value.
bool waitFor(const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds(60));

// Writes a black PNG picture of the given size with the libvips command line.
void makePicture(const std::filesystem::path& path, int width, int height);

// The width and height recorded in a PNG file's header.
std::pair<int, int> pngSize(const std::filesystem::path& path);
