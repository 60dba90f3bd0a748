#pragma once

#include <filesystem>
#include <functional>
#include <set>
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

// A fresh tmpfs of `size` (e.g. "64k") mounted on a temporary folder, to fill a disk for real.
// Needs the right to mount (root); ok() is false without it, and the test should skip.
class SmallFileSystem {
 public:
  explicit SmallFileSystem(const std::string& size);
  ~SmallFileSystem();
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool ok() const { return mounted_; }
  const std::filesystem::path& path() const { return folder_.path(); }
  std::filesystem::path operator/(const std::string& name) const { return folder_ / name; }

 private:
  TempDir folder_;
  bool mounted_ = false;
};

// Writes bytes to a file, creating missing parent folders.
void writeFile(const std::filesystem::path& path, const std::string& bytes);
std::string readFile(const std::filesystem::path& path);

// The names directly in a folder, hidden ones included.
std::set<std::string> namesIn(const std::filesystem::path& folder);

// The description of the Actions::Failure that `action` throws, or "(no failure)".
std::string failureOf(const std::function<void()>& action);

// Points TDL_HOME at a fresh temporary root for this process. Call before anything asks for
// Paths::root (each test case runs in its own process, so once per case).
std::filesystem::path useFreshRoot();

}  // namespace TestSupport
