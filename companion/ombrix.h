#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The companion library application and its local import service.
namespace Ombrix {

#ifdef __APPLE__
inline constexpr std::string_view appPath = "/Applications/Ombrix.app";
#endif

// Where Ombrix is installed, looked up afresh on every call; none when it is not. On macOS
// appPath when anything exists there; on Linux its desktop entry, the first ombrix.desktop found
// in the XDG application folders (Paths::findDesktopEntry), which is also what starts it.
std::optional<std::filesystem::path> application();

// Whether application() finds Ombrix.
bool installed();

struct Endpoint {
  long port = 0;
  std::string token;
};

// Read from apiJsonPath() on every call; none for every problem.
std::optional<Endpoint> endpoint();

struct Outcome {
  long added = 0;
  long duplicates = 0;
  long failed = 0;
  std::vector<std::string> errors;

  std::string summary() const;  // "导入 3 项，2 项库里已有，1 项失败" or "没有可导入的内容"
};

// The link's error: failed(message), notRunning, or stopped by the user before Ombrix answered.
struct Problem {
  enum class Kind { failed, notRunning, stopped };
  Kind kind;
  std::string message;  // only for failed

  static Problem failed(std::string message) { return {Kind::failed, std::move(message)}; }
  static Problem notRunning() { return {Kind::notRunning, {}}; }
  static Problem stopped() { return {Kind::stopped, {}}; }
};

// Asked while the request runs; true ends it (Problem::stopped). Empty: never stopped.
using StopRequested = std::function<bool()>;

// One POST of the items to the import service. Blocks the calling (background) thread;
// throws Problem. The HTTP client lives in a module loaded on first use.
Outcome importFiles(const std::vector<std::filesystem::path>& urls, const StopRequested& stopRequested = {});

}  // namespace Ombrix
