// FinderSync::menu against a baseline that makes only the file-system calls the menu needs:
//   bench/extension: build/bin/menu_bench
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "actions/cut_list.h"
#include "extension/finder_sync.h"
#include "fakes/fake_desktop.h"
#include "platform/linux/launcher.h"
#include "storage/config_store.h"
#include "storage/paths.h"

namespace fs = std::filesystem;

namespace {

struct Scene {
  fs::path folder;
  std::vector<fs::path> selection;
  std::vector<std::string> editors;
  std::vector<fs::path> cut;

  Scene() {
    char pattern[] = "/tmp/tandrel-menu-bench-XXXXXX";
    folder = mkdtemp(pattern);
    setenv("TDL_HOME", (folder / "root").c_str(), 1);
    Paths::ensure();
    for (int i = 1; i <= 38; ++i) std::ofstream(Paths::templates() / ("Template " + std::to_string(i) + ".txt"));
    for (const char* name : {"notes.txt", "photo.png", "report.pdf"}) {
      std::ofstream(folder / name) << name;
      selection.push_back(folder / name);
    }
    for (const char* name : {"code.desktop", "org.gnome.TextEditor.desktop"}) {
      std::ofstream(folder / name) << "[Desktop Entry]\nType=Application\nName=Editor " << name << "\nExec=true\nMimeType=text/plain;inode/directory;\n";
      editors.push_back((folder / name).string());
    }
    for (const char* name : {"c1", "c2", "c3"}) {
      std::ofstream(folder / name);
      cut.push_back(folder / name);
    }
    Actions::setCut(cut);
    Config config = ConfigStore::defaults();
    config.editors = editors;
    ConfigStore::save(config);
  }
  ~Scene() { fs::remove_all(folder); }
};

Scene& scene() {
  static Scene instance;
  return instance;
}

void listFolder(const fs::path& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  while (dirent* entry = readdir(dir)) benchmark::DoNotOptimize(entry->d_name[0]);
  closedir(dir);
}

void readWhole(const fs::path& file) {
  char buffer[4096];
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  while (read(fd, buffer, sizeof buffer) > 0) benchmark::DoNotOptimize(buffer[0]);
  close(fd);
}

void statPath(const fs::path& path) {
  struct stat info;
  benchmark::DoNotOptimize(stat(path.c_str(), &info));
}

// FinderSync on a fake desktop but the real workspace, which reads the editors' names.
struct Extension {
  Extension(std::optional<std::vector<fs::path>> selection, fs::path target)
      : fake(std::move(selection), std::move(target)), workspace(fake.queues), finder(seam()) {}
  Platform::Desktop seam() {
    Platform::Desktop desktop = fake.seam();
    return {desktop.controller, workspace, desktop.pasteboard, desktop.alert,
            desktop.main,       desktop.background, desktop.tasks};
  }
  Platform::Fake::Desktop fake;
  Platform::Linux::Launcher workspace;
  FinderSync finder;
};

void BM_menuItems(benchmark::State& state) {
  Extension extension(scene().selection, scene().folder);
  for (auto _ : state) benchmark::DoNotOptimize(extension.finder.menu(MenuKind::items));
}

// The same calls the items menu makes: settings stamp, editors' existence and names, the
// Ombrix application's existence. The picture test is a string test and needs no call.
void BM_baselineItems(benchmark::State& state) {
  Scene& s = scene();
  for (auto _ : state) {
    statPath(Paths::config());
    for (const auto& editor : s.editors) statPath(editor);
    for (const auto& editor : s.editors) readWhole(editor);
    statPath("/Applications/Ombrix.app");
  }
}

void BM_menuFolder(benchmark::State& state) {
  Extension extension(std::nullopt, scene().folder);
  for (auto _ : state) benchmark::DoNotOptimize(extension.finder.menu(MenuKind::container));
}

// The same calls the folder menu makes: settings stamp, one listing of the template folder,
// editors, and the cut list with its items.
void BM_baselineFolder(benchmark::State& state) {
  Scene& s = scene();
  for (auto _ : state) {
    statPath(Paths::config());
    listFolder(Paths::templates());
    for (const auto& editor : s.editors) statPath(editor);
    for (const auto& editor : s.editors) readWhole(editor);
    readWhole(Paths::cut());
    for (const auto& item : s.cut) statPath(item);
  }
}

}  // namespace

BENCHMARK(BM_menuItems);
BENCHMARK(BM_baselineItems);
BENCHMARK(BM_menuFolder);
BENCHMARK(BM_baselineFolder);
BENCHMARK_MAIN();
