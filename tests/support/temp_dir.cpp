/*
 * Gives tests their own places on disk, helpers to fill and read them, and a way to get at the
 * text of a failure. SmallFileSystem mounts over a TempDir it owns, and useFreshRoot keeps one
 * alive for the whole process.
 */
#include "support/temp_dir.h"

#include "actions/failure.h"

#include <sys/mount.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace TestSupport {

TempDir::TempDir() {
  // mkdtemp replaces the six X in place, so the string must be writable and afterwards holds the
  // real name.
  std::string pattern = (std::filesystem::temp_directory_path() / "tandrel-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // Errors are collected here because an exception leaving a destructor would end the process.
  std::error_code ignored;
  // Tests may leave read-only folders behind; make them removable first.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // is_directory follows links, so without the second test the permissions of a folder outside
    // this one could change. The bits are added before increment tries to enter the folder.
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

SmallFileSystem::SmallFileSystem(const std::string& size) {
  mounted_ = ::mount("tandrel-test", folder_.path().c_str(), "tmpfs", 0, ("size=" + size + ",mode=0777").c_str()) == 0;
}

SmallFileSystem::~SmallFileSystem() {
  // MNT_DETACH unmounts even while files are still open. folder_ is destroyed after this body, so
  // the mount is gone before its folder is removed.
  if (mounted_) ::umount2(folder_.path().c_str(), MNT_DETACH);
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

std::set<std::string> namesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

std::string failureOf(const std::function<void()>& action) {
  try {
    // Exceptions of other types pass through to the caller.
    action();
  } catch (const Actions::Failure& failure) {
    return failure.description;
  }
  return "(no failure)";
}

std::filesystem::path useFreshRoot() {
  // Later calls return this same folder, with whatever earlier steps left in it.
  static TempDir root;  // lives until the test process ends
  setenv("TDL_HOME", root.path().c_str(), 1);
  return root.path();
}

}  // namespace TestSupport
