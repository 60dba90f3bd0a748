// The folder menu when the data behind it is large, against its floors, in one run:
//   build/bin/menu_scale_bench
// - 100,000 templates: the menu against listing the template folder (readdir, as `ls -U` does;
//   menu_scale.sh compares with `ls -U` itself). Target: within 4x.
// - a 100,000-item cut list: the menu against the same menu with an empty list plus reading the
//   list file. Target: within 4x. The first menu after the list changes reads and counts it once;
//   BM_cut100kFirstMenu shows that cost.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "actions/cut_list.h"
#include "extension/finder_sync.h"
#include "fakes/fake_desktop.h"
#include "platform/file_io.h"
#include "storage/config_store.h"
#include "storage/paths.h"

namespace fs = std::filesystem;

namespace {

constexpr int manyItems = 100'000;

void touch(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) ::close(fd);
}

// One storage root for the process (the root is fixed on first use): 100,000 templates, and
// 100,000 files to cut in a folder of their own.
struct Scene {
  fs::path top;
  std::vector<fs::path> cut;

  Scene() {
    char pattern[] = "/tmp/tandrel-menu-scale-XXXXXX";
    top = ::mkdtemp(pattern);
    ::setenv("TDL_HOME", (top / "root").c_str(), 1);
    Paths::ensure();
    for (int i = 0; i < manyItems; ++i) touch(Paths::templates() / ("Template " + std::to_string(i) + ".txt"));
    fs::create_directories(top / "cut");
    for (int i = 0; i < manyItems; ++i) {
      cut.push_back(top / "cut" / ("文件 " + std::to_string(i) + ".jpg"));
      touch(cut.back());
    }
  }
  ~Scene() {
    std::error_code ignored;
    fs::remove_all(top, ignored);
  }

  // The folder menu's settings: the new-file section only where it is measured.
  static void settings(bool newFile) {
    Config config = ConfigStore::defaults();
    config.showNewFile = newFile;
    config.showOmbrix = false;
    config.editors.clear();
    ConfigStore::save(config);
  }
};

Scene& scene() {
  static Scene instance;
  return instance;
}

struct Extension {
  Extension() : fake(std::nullopt, scene().top), finder(fake.seam()) {}
  Platform::Fake::Desktop fake;
  FinderSync finder;
};

void BM_templates100kMenu(benchmark::State& state) {
  scene();
  Scene::settings(true);
  Actions::clearCut();
  Extension extension;
  for (auto _ : state) benchmark::DoNotOptimize(extension.finder.menu(MenuKind::container));
}

void BM_templates100kListing(benchmark::State& state) {
  const std::string folder = Paths::templates().string();
  scene();
  for (auto _ : state) {
    DIR* dir = ::opendir(folder.c_str());
    while (const dirent* entry = ::readdir(dir)) benchmark::DoNotOptimize(entry->d_name[0]);
    ::closedir(dir);
  }
}

void BM_cut100kMenu(benchmark::State& state) {
  Scene::settings(false);
  Actions::setCut(scene().cut);
  Extension extension;
  extension.finder.menu(MenuKind::container);  // the list changed: this menu reads it
  for (auto _ : state) benchmark::DoNotOptimize(extension.finder.menu(MenuKind::container));
}

// The menu right after every change of the list: reading, parsing and counting it.
void BM_cut100kFirstMenu(benchmark::State& state) {
  Scene::settings(false);
  Actions::setCut(scene().cut);
  Extension extension;
  for (auto _ : state) {
    state.PauseTiming();
    ::utimensat(AT_FDCWD, Paths::cut().c_str(), nullptr, 0);  // a new modification time
    state.ResumeTiming();
    benchmark::DoNotOptimize(extension.finder.menu(MenuKind::container));
  }
}

void BM_cutEmptyMenu(benchmark::State& state) {
  Scene::settings(false);
  Actions::setCut({});
  Extension extension;
  for (auto _ : state) benchmark::DoNotOptimize(extension.finder.menu(MenuKind::container));
}

void BM_cut100kReadFile(benchmark::State& state) {
  Actions::setCut(scene().cut);
  for (auto _ : state) benchmark::DoNotOptimize(Platform::FileIO::readWhole(Paths::cut(), 64 << 20));
}

}  // namespace

BENCHMARK(BM_templates100kMenu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_templates100kListing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_cut100kMenu)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_cut100kFirstMenu)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_cutEmptyMenu)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_cut100kReadFile)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
