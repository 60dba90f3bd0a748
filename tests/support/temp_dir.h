#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace TestSupport {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Writes bytes to a file, creating missing parent folders.
void writeFile(const std::filesystem::path& path, const std::string& bytes);
std::string readFile(const std::filesystem::path& path);

// The description of the Actions::Failure that `action` throws, or "(no failure)".
std::string failureOf(const std::function<void()>& action);

// Points TDL_HOME at a fresh temporary root for this process. Call before anything asks for
// Paths::root (each test case runs in its own process, so once per case).
std::filesystem::path useFreshRoot();

}  // namespace TestSupport
