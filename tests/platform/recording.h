#pragma once

// Reading what the stand-in application (recorder.cpp) wrote about how it was started.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace PlatformTest {

struct Record {
  std::string program;  // file name of argv[0]
  std::filesystem::path workingDirectory;
  pid_t pid = 0, parent = 0, session = 0;
  std::string input;
  std::vector<std::string> arguments;
};

// The path of the stand-in application.
std::filesystem::path recorderProgram();

// Points TDL_RECORDER_OUT at `file` for every program started from now on.
void recordInto(const std::filesystem::path& file);

// Waits (at most `limit`) for the record to appear, reads it and removes it.
std::optional<Record> waitForRecord(const std::filesystem::path& file,
                                    std::chrono::milliseconds limit = std::chrono::seconds(5));

// Writes a .desktop file whose other lines come from `entries` (one "Key=Value" a line).
void writeDesktopFile(const std::filesystem::path& path, const std::string& entries);

}  // namespace PlatformTest
