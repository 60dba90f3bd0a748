#include "platform/recording.h"

#include <cstdlib>
#include <thread>

#include "support/temp_dir.h"

namespace PlatformTest {

std::filesystem::path recorderProgram() { return TDL_RECORDER; }

void recordInto(const std::filesystem::path& file) { setenv("TDL_RECORDER_OUT", file.c_str(), 1); }

std::optional<Record> waitForRecord(const std::filesystem::path& file, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!std::filesystem::exists(file)) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const std::string bytes = TestSupport::readFile(file);
  std::filesystem::remove(file);

  std::vector<std::string> fields;
  for (size_t start = 0; start < bytes.size();) {
    const size_t end = bytes.find('\0', start);
    fields.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  // Six fixed fields come before the arguments, so a program started without any still gives
  // exactly 6. Empty standard input counts as well, since its terminator is written all the same.
  if (fields.size() < 6) return std::nullopt;
  Record record;
  record.program = fields[0];
  record.workingDirectory = fields[1];
  record.pid = std::stoi(fields[2]);
  record.parent = std::stoi(fields[3]);
  record.session = std::stoi(fields[4]);
  record.input = fields[5];
  record.arguments.assign(fields.begin() + 6, fields.end());
  return record;
}

void writeDesktopFile(const std::filesystem::path& path, const std::string& entries) {
  TestSupport::writeFile(path, "[Desktop Entry]\nType=Application\n" + entries);
}

}  // namespace PlatformTest
