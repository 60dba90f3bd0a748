#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

// Starting applications and showing files. Applications are named by a path: a .desktop
// file or an executable on Linux, a bundle on macOS.
class Workspace {
 public:
  // Called later, on a thread of the workspace's choosing: none on success, else a finished
  // message for the user that names the application and says why it could not be started.
  using Completion = std::function<void(const std::optional<std::string>& error)>;

  virtual ~Workspace() = default;

  // Opens the items with the application, starting it when needed. Returns at once.
  virtual void open(const std::vector<std::filesystem::path>& items, const std::string& application,
                    Completion done) = 0;
  // Starts the application without documents. Returns at once.
  virtual void launch(const std::string& application, Completion done) = 0;
  // Shows the items selected in a file manager window. None when they are shown (or showing is
  // not asked for), else why not: showing them is a courtesy that the caller only logs.
  virtual std::optional<std::string> reveal(const std::vector<std::filesystem::path>& items) = 0;
  // The name under which the desktop shows the application; empty when unknown.
  virtual std::string displayName(const std::string& application) = 0;
  // The application's icon: an icon name or an image path; empty when it has none.
  virtual std::string icon(const std::string& application) = 0;
};

}  // namespace Platform
