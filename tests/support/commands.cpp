/*
 * Starts helper programs for tests and examines what they leave behind: exit status, output,
 * pictures and child processes. runCommand does not throw when a program cannot start, but puts
 * the reason in the result; makePicture builds on it and turns a status other than 0 into an
 * exception.
 */
#include "support/commands.h"

#include <errno.h>
#include <glib.h>
#include <sys/wait.h>

#include <stdexcept>
#include <thread>

#include "support/temp_dir.h"

namespace TestSupport {

CommandResult runCommand(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  // The pointers borrow the caller's strings, so the arguments must outlive the spawn call.
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  CommandResult result;
  char* out = nullptr;
  char* err = nullptr;
  int wait = 0;
  GError* error = nullptr;
  // GLib does not search PATH with these flags, so the program must be given as a path. On failure
  // the status stays -1 and err holds GLib's message.
  if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err, &wait, &error)) {
    result.err = error->message;
    g_error_free(error);
    return result;
  }
  result.out = out;
  result.err = err;
  g_free(out);
  g_free(err);
  if (WIFEXITED(wait)) result.status = WEXITSTATUS(wait);
  return result;
}

bool waitFor(const std::function<bool()>& condition, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    // Checks once more after the time is up, so a condition that came true during the last sleep
    // still counts.
    if (std::chrono::steady_clock::now() > end) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

void makePicture(const std::filesystem::path& path, int width, int height) {
  const auto made = runCommand({"/usr/bin/vips", "black", path.string(), std::to_string(width), std::to_string(height)});
  if (made.status != 0) throw std::runtime_error("vips black failed: " + made.err);
}

std::pair<int, int> pngSize(const std::filesystem::path& path) {
  // Signature (8), IHDR length and type (8), then width and height, big-endian.
  const std::string bytes = readFile(path);
  // The height ends at byte 24 (8 + 8 + 4 + 4); anything shorter gives {0, 0}.
  if (bytes.size() < 24 || bytes.compare(12, 4, "IHDR") != 0) return {0, 0};
  // Each byte goes through uint8_t because char may be signed: 00 00 01 2C must give 300.
  const auto number = [&](size_t at) {
    return int(uint8_t(bytes[at])) << 24 | int(uint8_t(bytes[at + 1])) << 16 | int(uint8_t(bytes[at + 2])) << 8 |
           int(uint8_t(bytes[at + 3]));
  };
  return {number(16), number(20)};
}

// A running child makes waitpid return 0. A zombie makes it return the child's id and is reaped by
// this very call, so a second call may answer differently.
bool noChildren() { return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

std::vector<std::string> splitAtNul(const std::string& bytes) {
  std::vector<std::string> words;
  for (size_t start = 0; start < bytes.size();) {
    const size_t end = bytes.find('\0', start);
    words.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

}  // namespace TestSupport
