#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// What the host tests wait for and check beside the programs they run (support/run_program.h).
namespace TestSupport {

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
