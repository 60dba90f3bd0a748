// The template list as the menu asks for it on every right-click, beside its floor:
//   Actions::templates over 40 templates   vs  a bare listing of that folder (directory_iterator)
// Both run on the same folder in the same process. Target: templates within 2x of the listing.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "actions/templates.h"
#include "storage/paths.h"

namespace fs = std::filesystem;

namespace {

// Realistic names: mixed case, numbers, Chinese, folders, a hidden file.
void fillTemplates() {
  const fs::path folder = Paths::templates();
  fs::create_directories(folder);
  const char* stems[] = {"Report", "notes", "文本文件", "Invoice", "Draft", "readme", "Slide", "会议记录"};
  for (int i = 0; i < 40; ++i) {
    const std::string name = std::string(stems[i % 8]) + " " + std::to_string(i) + (i % 5 == 4 ? "" : ".txt");
    if (i % 10 == 9) fs::create_directories(folder / name);
    else std::ofstream(folder / name) << "";
  }
  std::ofstream(folder / ".DS_Store") << "";
}

void BM_Templates(benchmark::State& state) {
  size_t count = 0;
  for (auto _ : state) {
    auto list = Actions::templates();
    count = list.size();
    benchmark::DoNotOptimize(list);
  }
  state.counters["entries"] = double(count);
}
BENCHMARK(BM_Templates);

// The share of the list that the storage layer's seeding check takes (it lists the folder too).
void BM_PathsEnsure(benchmark::State& state) {
  for (auto _ : state) Paths::ensure();
}
BENCHMARK(BM_PathsEnsure);

void BM_DirectoryIterator(benchmark::State& state) {
  const fs::path folder = Paths::templates();
  size_t count = 0;
  for (auto _ : state) {
    std::vector<fs::path> list;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; it != end; it.increment(error)) list.push_back(it->path());
    count = list.size();
    benchmark::DoNotOptimize(list);
  }
  state.counters["entries"] = double(count);
}
BENCHMARK(BM_DirectoryIterator);

void BM_Readdir(benchmark::State& state) {
  const std::string folder = Paths::templates().string();
  size_t count = 0;
  for (auto _ : state) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
      while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
      ::closedir(dir);
    }
    count = names.size();
    benchmark::DoNotOptimize(names);
  }
  state.counters["entries"] = double(count);
}
BENCHMARK(BM_Readdir);

}  // namespace

int main(int argc, char** argv) {
  char pattern[] = "/tmp/tandrel-bench-XXXXXX";
  const bool ownRoot = !std::getenv("TDL_HOME");
  if (ownRoot && ::mkdtemp(pattern)) ::setenv("TDL_HOME", pattern, 1);
  fillTemplates();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  if (ownRoot) fs::remove_all(pattern, ignored);
  return 0;
}
