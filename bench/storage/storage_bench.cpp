// Settings load and log write as their callers see them, each beside its floor:
//   ConfigStore::load on an unchanged file   vs  a bare stat() of that file
//   Log::write                               vs  formatting the time stamp alone
// and a run of 100,000 log lines that checks that every line reached the file.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "storage/config_store.h"
#include "storage/log.h"
#include "storage/log_stamp.h"
#include "storage/paths.h"

namespace {

void BM_ConfigStoreLoadUnchanged(benchmark::State& state) {
  ConfigStore::save(ConfigStore::defaults());
  ConfigStore::load();  // fills the cache
  for (auto _ : state) benchmark::DoNotOptimize(ConfigStore::load());
}
BENCHMARK(BM_ConfigStoreLoadUnchanged);

void BM_StatConfigFile(benchmark::State& state) {
  const std::string file = Paths::config().string();
  struct stat info {};
  for (auto _ : state) benchmark::DoNotOptimize(::stat(file.c_str(), &info));
}
BENCHMARK(BM_StatConfigFile);

// Calls in runs of 1,000 with an untimed flush between runs: the writer appends far slower than
// callers queue, so an endless run would measure nothing but the queue's memory growing.
void BM_LogWrite(benchmark::State& state) {
  int inRun = 0;
  for (auto _ : state) {
    Log::write("new file: “未命名.txt”");
    if (++inRun == 1000) {
      state.PauseTiming();
      Log::flush();
      inRun = 0;
      state.ResumeTiming();
    }
  }
  Log::flush();
}
BENCHMARK(BM_LogWrite)->Iterations(200000);

// One call at a time into a writer that is asleep, as a click does: the wake-up is paid here.
void BM_LogWriteToIdleWriter(benchmark::State& state) {
  for (auto _ : state) {
    Log::flush();
    const auto start = std::chrono::steady_clock::now();
    Log::write("new file: “未命名.txt”");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  Log::flush();
}
BENCHMARK(BM_LogWriteToIdleWriter)->UseManualTime()->Iterations(20000);

void BM_LogStampAlone(benchmark::State& state) {
  char stamp[Log::detail::kStampLength];
  for (auto _ : state) {
    Log::detail::formatStamp(std::time(nullptr), stamp);
    benchmark::DoNotOptimize(stamp);
  }
}
BENCHMARK(BM_LogStampAlone);

// 100,000 lines of one fixed length L. The file is deleted before a record whenever it holds more
// than 500,000 bytes, so each generation of the file holds exactly K = 500,000 / L + 1 lines and
// the last one must hold lines N - ((N - 1) mod K + 1) to N - 1, consecutive. A single lost or
// torn line anywhere shifts every later deletion and breaks that check.
void BM_Log100kLines(benchmark::State& state) {
  constexpr int kLines = 100000;
  std::filesystem::remove(Paths::log());
  size_t lineLength = 0;
  for (auto _ : state) {
    for (int i = 0; i < kLines; ++i) {
      char message[32];
      std::snprintf(message, sizeof message, "line %06d of the run", i);
      Log::write(message);
      lineLength = 20 + 1 + std::char_traits<char>::length(message) + 1;
    }
    Log::flush();
  }
  const size_t perFile = 500000 / lineLength + 1;
  const size_t expectedLines = (kLines - 1) % perFile + 1;
  std::ifstream in(Paths::log());
  size_t count = 0;
  int next = kLines - static_cast<int>(expectedLines);
  bool consecutive = true;
  for (std::string line; std::getline(in, line); ++count) {
    int number = -1;
    consecutive = consecutive && line.size() + 1 == lineLength &&
                  std::sscanf(line.c_str() + 21, "line %d", &number) == 1 && number == next++;
  }
  if (!consecutive || count != expectedLines) state.SkipWithError("lines were lost or torn");
  state.counters["lines_in_last_file"] = static_cast<double>(count);
  state.counters["lines_per_s"] = benchmark::Counter(kLines, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Log100kLines)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // A private storage root for the run, unless the caller chose one.
  char pattern[] = "/tmp/tandrel-storage-bench-XXXXXX";
  const bool ownRoot = !std::getenv("TDL_HOME");
  if (ownRoot && mkdtemp(pattern)) setenv("TDL_HOME", pattern, 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Log::flush();
  if (ownRoot) std::filesystem::remove_all(pattern);
  return 0;
}
