// Building a menu through a file manager's module (file infos in, the host's menu items out)
// against the menu builder alone on the same selection, settings and storage root:
//   the items menu of three files incl. a picture   vs  the items menu read and built
//   the folder menu of their folder                 vs  the folder menu read and built
// and the floor of any extension of that host: making and dropping as many bare menu items as
// the items menu holds.
// Run: build/bin/<host>_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "extension/menu_builder.h"
#include "host_module.h"
#include "platform/linux/application_display.h"
#include "storage/config_store.h"

namespace {

namespace fs = std::filesystem;

struct Setup {
  fs::path folder;
  std::vector<fs::path> selection;
  std::vector<std::string> uris;

  Setup() {
    std::string pattern = (fs::temp_directory_path() / "tandrel-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    setenv("TDL_HOME", (fs::path(pattern) / "root").c_str(), 1);
    folder = fs::path(pattern) / "work";
    fs::create_directories(folder);
    for (const char* name : {"notes.txt", "picture.png", "readme.md"}) {
      std::ofstream(folder / name) << "x";
      selection.push_back(folder / name);
      uris.push_back("file://" + (folder / name).string());
    }
    const fs::path editor = fs::path(pattern) / "editor.desktop";
    std::ofstream(editor) << "[Desktop Entry]\nType=Application\nName=Editor\nExec=/bin/true %F\nMimeType=inode/directory;\n";
    Config config = ConfigStore::defaults();
    config.editors = {editor.string()};
    ConfigStore::save(config);
    HostModules::hostModule();
  }
};

Setup& setup() {
  static Setup instance;
  return instance;
}

// The menu as a module builds it, without the host's items.
std::optional<Menu> builtMenu(MenuKind kind, const std::vector<fs::path>& selection) {
  return MenuBuilder::buildMenu(MenuBuilder::readMenuInputs(kind, selection, Platform::Linux::applicationName));
}

void BM_ModuleFileItems(benchmark::State& state) {
  auto& host = HostModules::hostModule();
  for (auto _ : state) {
    GList* items = host.fileItems(setup().uris);
    if (items == nullptr) state.SkipWithError("no menu");
    host.freeItems(items);
  }
}
BENCHMARK(BM_ModuleFileItems);

void BM_BuilderItemsMenu(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(builtMenu(MenuKind::items, setup().selection));
}
BENCHMARK(BM_BuilderItemsMenu);

void BM_ModuleFolderItems(benchmark::State& state) {
  auto& host = HostModules::hostModule();
  const std::string folder = "file://" + setup().folder.string();
  for (auto _ : state) {
    GList* items = host.folderItems(folder);
    if (items == nullptr) state.SkipWithError("no menu");
    host.freeItems(items);
  }
}
BENCHMARK(BM_ModuleFolderItems);

void BM_BuilderFolderMenu(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(builtMenu(MenuKind::container, {}));
}
BENCHMARK(BM_BuilderFolderMenu);

// The host's items for the menu: separators count where the host makes them, and titled ones
// where the host makes their groups submenus.
size_t itemCount(const Menu& menu, const HostModules::HostModule& host) {
  size_t count = 0;
  for (const auto& item : menu.items)
    if (!item.separator || host.showsSeparators || (host.groupsInSubmenus && !item.title.empty()))
      count += 1 + (item.submenu ? itemCount(*item.submenu, host) : 0);
  return count;
}

void BM_BareHostItems(benchmark::State& state) {
  auto& host = HostModules::hostModule();
  const size_t count = itemCount(*builtMenu(MenuKind::items, setup().selection), host);
  std::vector<GObject*> items(count);
  for (auto _ : state) {
    for (auto& item : items) item = host.bareItem();
    for (auto* item : items) g_object_unref(item);
  }
  state.counters["items"] = double(count);
}
BENCHMARK(BM_BareHostItems);

}  // namespace

BENCHMARK_MAIN();
