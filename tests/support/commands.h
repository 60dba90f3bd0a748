#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Programs the host tests start, and what they wait for.
namespace TestSupport {

struct CommandResult {
  int status = -1;  // the exit status, or -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// Runs a program from an argument vector and waits for it.
CommandResult runCommand(const std::vector<std::string>& arguments);

// Polls until the condition holds or the time is up; returns the condition's last value.
bool waitFor(const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds(60));

// Writes a black PNG picture of the given size with the libvips command line.
void makePicture(const std::filesystem::path& path, int width, int height);

// The width and height recorded in a PNG file's header.
std::pair<int, int> pngSize(const std::filesystem::path& path);

// True when the process has no child left, running or a zombie.
bool noChildren();

// The words of a file that holds each followed by a NUL byte, as the argument recorder writes them.
std::vector<std::string> splitAtNul(const std::string& bytes);

}  // namespace TestSupport
