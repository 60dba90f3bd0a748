// Building a menu through the Nautilus module (file infos in, Nautilus menu items out) against
// FinderSync::menu alone on the same selection, settings and storage root:
//   get_file_items, three files incl. a picture   vs  FinderSync::menu(0)
//   get_background_items of their folder          vs  FinderSync::menu(1)
// and the floor of any Nautilus extension: making and dropping as many bare menu items as the
// items menu holds (22).
// Run: build-nautilus/bin/nautilus_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "extension/finder_sync.h"
#include "hosts/common/idle_seam.h"
#include "module_harness.h"
#include "platform/controller.h"
#include "platform/linux/workspace.h"
#include "storage/config_store.h"

namespace {

namespace fs = std::filesystem;

struct Setup {
  fs::path folder;
  std::vector<fs::path> selection;
  NautilusMenuProvider* provider = nullptr;

  Setup() {
    std::string pattern = (fs::temp_directory_path() / "tandrel-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    // Must come before ConfigStore::save and before the module is loaded, so that the module and
    // the direct FinderSync work from the same storage root.
    setenv("TDL_HOME", (fs::path(pattern) / "root").c_str(), 1);
    folder = fs::path(pattern) / "work";
    fs::create_directories(folder);
    for (const char* name : {"notes.txt", "picture.png", "readme.md"}) {
      std::ofstream(folder / name) << "x";
      selection.push_back(folder / name);
    }
    const fs::path editor = fs::path(pattern) / "editor.desktop";
    // The editor entry is written and closed within this statement, before the settings that name
    // it are saved.
    std::ofstream(editor) << "[Desktop Entry]\nType=Application\nName=Editor\nExec=/bin/true %F\n";
    Config config;
    config.editors = {editor.string()};
    ConfigStore::save(config);
    provider = NautilusHarness::loadMenuProvider(NAUTILUS_MODULE);
  }
};

// Built on the first call. Each benchmark reaches it ahead of its timed loop, directly or through
// DirectExtension, so preparing files and loading the module is not measured.
Setup& setup() {
  static Setup instance;
  return instance;
}

using Hosts::IdleAlert, Hosts::IdleBackground, Hosts::IdleMainQueue, Hosts::IdlePasteboard,
    Hosts::IdleTasks;

// FinderSync on the same Linux workspace the module uses, the selection held up front.
struct DirectExtension {
  explicit DirectExtension(std::optional<std::vector<fs::path>> selection)
      : controller(std::move(selection), setup().folder),
        workspace(tasks),
        extension({controller, workspace, pasteboard, alert, main, background, tasks}) {}
  // Members are built in declaration order, whatever the initialiser list says: tasks has to
  // precede workspace, which is constructed from it, and extension has to stay last because it is
  // given all the others.
  Platform::FixedController controller;
  IdleTasks tasks;
  Platform::Linux::Workspace workspace;
  IdlePasteboard pasteboard;
  IdleAlert alert;
  IdleMainQueue main;
  IdleBackground background;
  FinderSync extension;
};

void BM_ModuleFileItems(benchmark::State& state) {
  NautilusHarness::FileList files(setup().selection);
  for (auto _ : state) {
    GList* items = nautilus_menu_provider_get_file_items(setup().provider, files.get());
    // A null GList is an empty list, so a module that offers nothing fails the run instead of
    // reporting a very short time.
    if (items == nullptr) state.SkipWithError("no menu");
    // Releases the list and its items inside the loop, so the module's time covers dropping a menu
    // as well as making it.
    nautilus_menu_item_list_free(items);
  }
}
BENCHMARK(BM_ModuleFileItems);

void BM_FinderSyncItemsMenu(benchmark::State& state) {
  DirectExtension direct(setup().selection);
  for (auto _ : state) benchmark::DoNotOptimize(direct.extension.menu(0));
}
BENCHMARK(BM_FinderSyncItemsMenu);

void BM_ModuleBackgroundItems(benchmark::State& state) {
  // One file info serves all iterations; the reference held here is given up only after the loop.
  NautilusFileInfo* folder = NautilusHarness::fileInfoForPath(setup().folder);
  for (auto _ : state) {
    GList* items = nautilus_menu_provider_get_background_items(setup().provider, folder);
    if (items == nullptr) state.SkipWithError("no menu");
    nautilus_menu_item_list_free(items);
  }
  g_object_unref(folder);
}
BENCHMARK(BM_ModuleBackgroundItems);

void BM_FinderSyncFolderMenu(benchmark::State& state) {
  DirectExtension direct(std::nullopt);
  for (auto _ : state) benchmark::DoNotOptimize(direct.extension.menu(1));
}
BENCHMARK(BM_FinderSyncFolderMenu);

// Counts an entry with a submenu as one item plus everything below it, and skips separators. Two
// plain entries, a separator and a submenu of three give 2 + 0 + (1 + 3) = 6.
size_t itemCount(const Menu& menu) {
  size_t count = 0;
  for (const auto& item : menu.items)
    if (!item.separator) count += 1 + (item.submenu ? itemCount(*item.submenu) : 0);
  return count;
}

void BM_BareNautilusItems(benchmark::State& state) {
  DirectExtension direct(setup().selection);
  // Taken from a real menu before timing starts, so the floor follows the settings and selection
  // in Setup.
  const size_t count = itemCount(*direct.extension.menu(0));
  std::vector<NautilusMenuItem*> items(count);
  for (auto _ : state) {
    // All items are made before the first is dropped, so as many are alive at once as in a whole
    // menu. The vector is reused, which keeps its allocation out of the time.
    for (auto& item : items) item = nautilus_menu_item_new("Tandrel-items-1-2", "完整路径", nullptr, nullptr);
    for (auto* item : items) g_object_unref(item);
  }
  state.counters["items"] = double(count);
}
BENCHMARK(BM_BareNautilusItems);

}  // namespace

BENCHMARK_MAIN();
