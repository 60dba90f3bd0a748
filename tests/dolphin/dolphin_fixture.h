#pragma once

#include <gtest/gtest.h>

#include <KFileItem>
#include <QWidget>

#include <filesystem>
#include <string>
#include <vector>

#include "plugin_harness.h"
#include "support/commands.h"
#include "support/temp_dir.h"

// A fresh storage root shared with every `tandrel` the test starts, a work folder, and the
// plugin (made once per process, as a Dolphin window keeps the one it made).
class DolphinPluginTest : public ::testing::Test {
 protected:
  DolphinPluginTest();

  std::filesystem::path file(const std::string& name, const std::string& bytes = "x");
  std::filesystem::path folder(const std::string& name);
  // What the plugin gives for a right-click on these items in `window`.
  QList<QAction*> actionsFor(const KFileItemList& items, QWidget* window = nullptr);
  QList<QAction*> actionsFor(const std::vector<std::filesystem::path>& paths);

  std::filesystem::path root;
  TestSupport::TempDir work;
  KAbstractFileItemActionPlugin* plugin;
};

// Stands in for Dolphin's main window, the parent widget of its menus: tells which folders its
// views show, as DolphinMainWindow::isUrlOpen does.
class StandInWindow : public QWidget {
  Q_OBJECT

 public:
  explicit StandInWindow(std::vector<std::filesystem::path> shown) : shown_(std::move(shown)) {}

 public Q_SLOTS:
  bool isUrlOpen(const QString& url) const;

 private:
  std::vector<std::filesystem::path> shown_;
};

using TestSupport::CommandResult, TestSupport::runCommand, TestSupport::waitFor;

// The built `tandrel` with these arguments.
CommandResult runTandrel(std::vector<std::string> arguments);
