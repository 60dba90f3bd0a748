#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "extension/finder_sync.h"
#include "fakes/fake_desktop.h"
#include "storage/config.h"
#include "support/temp_dir.h"

// A fresh storage root, a work folder and a FinderSync on a fake desktop.
class ExtensionTest : public ::testing::Test {
 protected:
  ExtensionTest();

  // Rebuilds the extension around a new selection and targeted folder.
  FinderSync& extension(std::optional<std::vector<std::filesystem::path>> selection,
                        std::optional<std::filesystem::path> target);

  // Writes settings with every switch on, the given editors and a terminal.
  void saveConfig(const std::function<void(Config&)>& change = {});

  // Log lines without their time stamps, "extension started" left out.
  std::vector<std::string> logLines();

  std::filesystem::path file(const std::string& name, const std::string& bytes = "x");
  std::filesystem::path folder(const std::string& name);

  std::filesystem::path root;
  TestSupport::TempDir work;
  std::unique_ptr<Platform::Fake::Desktop> desktop;
  std::unique_ptr<FinderSync> finder;
};

MenuItem senderWithTag(long tag);
