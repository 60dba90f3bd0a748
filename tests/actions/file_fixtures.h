#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include "support/run_program.h"
#include "support/temp_dir.h"

// Small helpers shared by the action tests.
namespace ActionsTest {

// For the life of the object the process has an ordinary user's rights: as root, the effective
// user and group become nobody (root would ignore the permission bits under test). Folders
// the block must reach need to be open to others (see openToOthers).
class Unprivileged {
 public:
  Unprivileged() : wasRoot_(::geteuid() == 0) {
    if (wasRoot_ && (::setegid(65534) != 0 || ::seteuid(65534) != 0)) std::abort();
  }
  ~Unprivileged() {
    if (wasRoot_ && (::seteuid(0) != 0 || ::setegid(0) != 0)) std::abort();
  }
  Unprivileged(const Unprivileged&) = delete;
  Unprivileged& operator=(const Unprivileged&) = delete;

 private:
  bool wasRoot_;
};

inline void openToOthers(const std::filesystem::path& folder) {
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                           std::filesystem::perms::others_exec);
}

// A fresh folder on another file system than the system's temporary folder (/dev/shm), when
// there is one; removed at the end.
struct OtherFileSystemDir {
  std::filesystem::path path;
  OtherFileSystemDir() {
    struct stat tmp {}, shm {};
    if (::stat(std::filesystem::temp_directory_path().c_str(), &tmp) != 0 || ::stat("/dev/shm", &shm) != 0) return;
    if (tmp.st_dev == shm.st_dev || ::access("/dev/shm", W_OK) != 0) return;
    std::string pattern = "/dev/shm/tandrel-test-XXXXXX";
    if (::mkdtemp(pattern.data())) path = pattern;
  }
  ~OtherFileSystemDir() {
    namespace fs = std::filesystem;
    if (path.empty()) return;
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(path, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored))
      if (it->is_directory(ignored) && !it->is_symlink(ignored))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path, ignored);
  }
};

// `folder` mounted a second time at `at` (a bind mount: the same files, the same device
// numbers), for the life of the object. Needs the right to mount (root); without it ok() is
// false, and the test should skip.
class BindMount {
 public:
  BindMount(const std::filesystem::path& folder, const std::filesystem::path& at) : at_(at) {
    std::filesystem::create_directories(at);
    mounted_ = ::mount(folder.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) == 0;
  }
  ~BindMount() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  BindMount(const BindMount&) = delete;
  BindMount& operator=(const BindMount&) = delete;
  bool ok() const { return mounted_; }

 private:
  std::filesystem::path at_;
  bool mounted_ = false;
};

// A FUSE mirror of `folder` at `at` (bindfs): the same files under device and inode numbers
// of its own, as a network or FUSE view of a local folder shows them. ok() is false where
// bindfs or FUSE is missing, and the test should skip.
class FuseMirror {
 public:
  FuseMirror(const std::filesystem::path& folder, const std::filesystem::path& at) : at_(at) {
    std::filesystem::create_directories(at);
    mounted_ =
        TestSupport::runProgram({"bindfs", "--no-allow-other", folder.string(), at.string()}, TestSupport::captured)
            .status == 0;
  }
  ~FuseMirror() {
    if (mounted_) TestSupport::runProgram({"fusermount", "-u", "-z", at_.string()}, TestSupport::captured);
  }
  FuseMirror(const FuseMirror&) = delete;
  FuseMirror& operator=(const FuseMirror&) = delete;
  bool ok() const { return mounted_; }

 private:
  std::filesystem::path at_;
  bool mounted_ = false;
};

// The id of a process that has ended, as a paste killed earlier left it.
inline pid_t goneProcess() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

// Fills a file system until writing fails, as a full disk does.
inline void fillUp(const std::filesystem::path& folder) {
  const int fd = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::string block(4096, 'x');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  ::close(fd);
}

using TestSupport::namesIn;

inline mode_t modeOf(const std::filesystem::path& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_mode & 07777;
}

inline struct timespec mtimeOf(const std::filesystem::path& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_mtim;
}

// Sets a path's access and modification times (not following symlinks) to a fixed old time.
inline void makeOld(const std::filesystem::path& path, time_t seconds = 1000000000) {
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

}  // namespace ActionsTest
