// Base64 of a 10,000,000-byte picture file, the largest the tool accepts, each beside its peer:
//   Images::base64 (read + encode)        vs  GLib: g_file_get_contents + g_base64_encode
//   Images::encodeBase64 on the bytes     vs  g_base64_encode on the same bytes
// Throughput is counted in input bytes (bytes_per_second).
#include <benchmark/benchmark.h>
#include <glib.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

#include "images/base64.h"
#include "images/clipboard_texts.h"

namespace {

// One more than a multiple of 3 (3 * 3,333,333 + 1), so the last byte is encoded alone with two
// padding characters, and the text comes to 13,333,336 characters.
constexpr std::size_t fileSize = 10'000'000;

// The fixed seed gives the same bytes on every call, so the file and both in-memory benchmarks
// encode identical input.
std::string randomBytes() {
  std::mt19937_64 random(42);
  std::string bytes(fileSize, '\0');
  // Fills whole 8-byte words only. fileSize is a multiple of 8, so no byte is left out; with a
  // size of 20 the last four would stay zero.
  for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
    const std::uint64_t v = random();
    std::memcpy(bytes.data() + i, &v, 8);
  }
  return bytes;
}

// One file for the whole run, in the system's temporary folder, removed at exit.
const std::filesystem::path& pictureFile() {
  static const std::filesystem::path path = [] {
    // mkdtemp replaces the six X's in place, so it needs a writable string, and pattern holds the
    // real folder name afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "tandrel-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    std::filesystem::path file = std::filesystem::path(pattern) / "photo.png";
    // The stream is a temporary destroyed at the end of this statement, which flushes and closes
    // the file before a benchmark reads it.
    std::ofstream(file, std::ios::binary) << randomBytes();
    std::atexit([] { std::filesystem::remove_all(pictureFile().parent_path()); });
    return file;
  }();
  return path;
}

void BM_Base64File(benchmark::State& state) {
  const bool dataURI = state.range(0) != 0;
  for (auto _ : state) benchmark::DoNotOptimize(Images::base64(pictureFile(), dataURI));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(fileSize));
}
BENCHMARK(BM_Base64File)->ArgName("dataURI")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_GLibBase64File(benchmark::State& state) {
  for (auto _ : state) {
    gchar* contents = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(pictureFile().c_str(), &contents, &length, nullptr)) state.SkipWithError("read failed");
    gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(contents), length);
    benchmark::DoNotOptimize(text);
    // Both buffers belong to the caller. Freeing them here is part of the timed work and keeps
    // memory from growing by some 23 MB an iteration.
    g_free(text);
    g_free(contents);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(fileSize));
}
BENCHMARK(BM_GLibBase64File)->Unit(benchmark::kMillisecond);

void BM_EncodeBase64(benchmark::State& state) {
  // Made before the loop, so generating the bytes stays out of the measured time.
  const std::string bytes = randomBytes();
  for (auto _ : state) benchmark::DoNotOptimize(Images::encodeBase64(bytes));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(fileSize));
}
BENCHMARK(BM_EncodeBase64)->Unit(benchmark::kMillisecond);

void BM_GLibEncodeBase64(benchmark::State& state) {
  const std::string bytes = randomBytes();
  for (auto _ : state) {
    gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    benchmark::DoNotOptimize(text);
    g_free(text);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(fileSize));
}
BENCHMARK(BM_GLibEncodeBase64)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
