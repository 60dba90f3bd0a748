// Building a menu through the Dolphin plugin (file items in, QActions out, the previous menu's
// actions deleted) against the shared layer's menu building alone (Hosts::buildMenu, which is
// reads the inputs and builds the menu, as FinderSync::menu does) on the same selection, settings and storage root:
//   actions() for three files incl. a picture   vs  buildMenu for the items menu
//   actions() for a click on empty space        vs  buildMenu for the folder's menu
// and the floor of any Qt plugin: making and deleting the same tree of bare QActions and QMenus.
// Run: build/bin/dolphin_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <KFileItemListProperties>
#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "hosts/common/menu_source.h"
#include "plugin_harness.h"
#include "storage/config_store.h"

namespace {

namespace fs = std::filesystem;

struct Setup {
  fs::path folder;
  std::vector<fs::path> selection;
  KFileItemList items;
  KFileItemList emptySpace;
  KAbstractFileItemActionPlugin* plugin = nullptr;

  Setup() {
    std::string pattern = (fs::temp_directory_path() / "tandrel-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    setenv("TDL_HOME", (fs::path(pattern) / "root").c_str(), 1);
    folder = fs::path(pattern) / "work";
    fs::create_directories(folder);
    for (const char* name : {"notes.txt", "picture.png", "readme.md"}) {
      std::ofstream(folder / name) << "x";
      selection.push_back(folder / name);
      items.append(DolphinHarness::item(folder / name));
    }
    emptySpace.append(DolphinHarness::viewFolderItem(folder));
    const fs::path editor = fs::path(pattern) / "editor.desktop";
    std::ofstream(editor) << "[Desktop Entry]\nType=Application\nName=Editor\nIcon=accessories-text-editor\n"
                             "Exec=/bin/true %F\nMimeType=inode/directory;\n";
    Config config = ConfigStore::defaults();
    config.editors = {editor.string()};
    ConfigStore::save(config);
    plugin = DolphinHarness::loadPlugin();
  }
};

Setup& setup() {
  static Setup instance;
  return instance;
}

void pluginActions(benchmark::State& state, const KFileItemList& items) {
  const KFileItemListProperties properties(items);
  for (auto _ : state) {
    if (setup().plugin->actions(properties, nullptr).isEmpty()) state.SkipWithError("no menu");
    // The previous menu's actions go when the next menu is asked for.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

Hosts::Request itemsRequest() {
  return Hosts::Request{Hosts::MenuFor::selection, setup().folder, setup().selection};
}
Hosts::Request folderRequest() { return Hosts::Request{Hosts::MenuFor::folder, setup().folder, {}}; }

void BM_PluginItemsMenu(benchmark::State& state) { pluginActions(state, setup().items); }
BENCHMARK(BM_PluginItemsMenu);

void BM_BuildMenuItems(benchmark::State& state) {
  const auto request = itemsRequest();
  for (auto _ : state) benchmark::DoNotOptimize(Hosts::buildMenu(request));
}
BENCHMARK(BM_BuildMenuItems);

void BM_PluginFolderMenu(benchmark::State& state) { pluginActions(state, setup().emptySpace); }
BENCHMARK(BM_PluginFolderMenu);

void BM_BuildMenuFolder(benchmark::State& state) {
  const auto request = folderRequest();
  for (auto _ : state) benchmark::DoNotOptimize(Hosts::buildMenu(request));
}
BENCHMARK(BM_BuildMenuFolder);

// The same tree as bare Qt objects: a QAction per item with its title, a QMenu per submenu.
void bareTree(const Menu& menu, QObject* owner, QMenu* into, std::vector<std::unique_ptr<QMenu>>& menus) {
  for (const auto& item : menu.items) {
    QAction* action;
    if (item.submenu) {
      menus.push_back(std::make_unique<QMenu>(QString::fromStdString(item.title)));
      bareTree(*item.submenu, owner, menus.back().get(), menus);
      action = menus.back()->menuAction();
    } else {
      action = new QAction(QString::fromStdString(item.title), owner);
      action->setSeparator(item.separator);
    }
    if (into != nullptr) into->addAction(action);
  }
}

void bareActions(benchmark::State& state, const Menu& menu) {
  size_t count = 0;
  for (auto _ : state) {
    auto owner = std::make_unique<QObject>();
    std::vector<std::unique_ptr<QMenu>> menus;
    bareTree(menu, owner.get(), nullptr, menus);
    count = size_t(owner->children().size() + menus.size());
  }
  state.counters["objects"] = double(count);
}

void BM_BareQtItemsMenu(benchmark::State& state) { bareActions(state, *Hosts::buildMenu(itemsRequest())); }
BENCHMARK(BM_BareQtItemsMenu);

void BM_BareQtFolderMenu(benchmark::State& state) { bareActions(state, *Hosts::buildMenu(folderRequest())); }
BENCHMARK(BM_BareQtFolderMenu);

}  // namespace

int main(int argc, char** argv) {
  DolphinHarness::ensureApplication();
  setup();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
