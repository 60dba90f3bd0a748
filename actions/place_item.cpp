#include "actions/place_item.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <random>
#include <system_error>

#include "actions/free_url.h"
#include "platform/file_io.h"

namespace fs = std::filesystem;

namespace Actions {
namespace {

[[noreturn]] void throwErrno(int error, const char* what) {
  throw std::system_error(error, std::generic_category(), what);
}

struct stat lstatOrThrow(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) throwErrno(errno, "lstat");
  return info;
}

// A hidden name in `folder` that nothing holds right now. The caller's `make` creates the item
// there; every maker we use creates exclusively, so a clash fails instead of overwriting.
fs::path freshTemporary(const fs::path& folder) {
  static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::uniform_int_distribution<size_t> pick(0, sizeof letters - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = ".tandrel-";
    for (int i = 0; i < 6; ++i) name += letters[pick(random)];
    fs::path candidate = folder / name;
    struct stat info {};
    if (::lstat(candidate.c_str(), &info) != 0) {
      if (errno == ENOENT) return candidate;
      throwErrno(errno, "lstat");  // the folder itself is missing or closed to us
    }
  }
  throwErrno(EEXIST, "temporary name");
}

// Whose files a removal may open up: a copy we made (copies keep their modes, read-only
// folders too) may be made writable to empty it; the user's own files never are.
enum class Owner { ours, user };

// Removes a tree; stops at the first error and reports that one.
void removeTree(const fs::path& path, std::error_code& error, Owner owner) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return;
  if (S_ISDIR(info.st_mode)) {
    if (owner == Owner::ours) ::chmod(path.c_str(), (info.st_mode & 07777) | S_IRWXU);
    fs::directory_iterator it(path, error);
    while (!error && it != fs::directory_iterator()) {
      removeTree(it->path(), error, owner);
      if (!error) it.increment(error);
    }
    if (error) return;
  }
  fs::remove(path, error);
}

// Copies one regular file into a new file `to` with `mode`. Our own loop rather than the
// standard library's, whose fallback turns every failure (a full disk among them) into EIO.
void copyFile(const fs::path& from, const fs::path& to, mode_t mode) {
  const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) throwErrno(errno, "open");
  struct stat info {};
  const int status = ::fstat(in, &info) != 0 ? errno : S_ISREG(info.st_mode) ? 0 : ENOTSUP;  // swapped for a pipe?
  if (status != 0) {
    ::close(in);
    throwErrno(status, "open");
  }
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (out < 0) {
    const int error = errno;
    ::close(in);
    throwErrno(error, "open");
  }
  int error = Platform::FileIO::copyAll(in, out);
  if (error == 0 && ::fchmod(out, mode) != 0) error = errno;
  ::close(in);
  if (::close(out) != 0 && error == 0) error = errno;
  if (error != 0) throwErrno(error, "copy");
}

struct Identity {
  dev_t device;
  ino_t inode;
};

void copyItem(const fs::path& from, const fs::path& to, std::optional<Identity> skip);

// Copies one item, not following symlinks, keeping modes and times. A folder copied into
// itself (a folder template made inside that same folder) leaves its own copy out.
// std::filesystem::copy sets a folder's mode before filling it, which breaks read-only folders.
// A failure names the deepest item that could not be copied.
void copyTree(const fs::path& from, const fs::path& to, std::optional<Identity> skip) {
  try {
    copyItem(from, to, skip);
  } catch (const CopyFailed&) {
    throw;
  } catch (const std::system_error& error) {
    throw CopyFailed(error.code(), from);
  }
}

void copyItem(const fs::path& from, const fs::path& to, std::optional<Identity> skip) {
  const struct stat info = lstatOrThrow(from);
  if (skip && info.st_dev == skip->device && info.st_ino == skip->inode) return;

  if (S_ISLNK(info.st_mode)) {
    fs::create_symlink(fs::read_symlink(from), to);
  } else if (S_ISREG(info.st_mode)) {
    copyFile(from, to, info.st_mode & 07777);
  } else if (S_ISDIR(info.st_mode)) {
    if (::mkdir(to.c_str(), S_IRWXU) != 0) throwErrno(errno, "mkdir");
    if (!skip) {
      const struct stat made = lstatOrThrow(to);
      skip = Identity{made.st_dev, made.st_ino};
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(from))
      copyTree(entry.path(), to / entry.path().filename(), skip);
    if (::chmod(to.c_str(), info.st_mode & 07777) != 0) throwErrno(errno, "chmod");
  } else {
    throwErrno(ENOTSUP, "copy");  // sockets, pipes and devices are not copied
  }

  const struct timespec times[2] = {info.st_atim, info.st_mtim};
  ::utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW);  // times are a courtesy
}

// Throws when `path` could not be removed: its folder must let us remove entries, and a folder
// must let us list and empty it, all the way down. Sticky folders let only the owners remove.
void checkRemovableEntry(const fs::path& path, const struct stat& info, const struct stat& parent) {
  const uid_t me = ::geteuid();
  if ((parent.st_mode & S_ISVTX) && me != 0 && me != info.st_uid && me != parent.st_uid) throwErrno(EPERM, "remove");
  if (!S_ISDIR(info.st_mode)) return;
  if (::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK | X_OK, AT_EACCESS) != 0) throwErrno(errno, "remove");
  for (const fs::directory_entry& entry : fs::directory_iterator(path))
    checkRemovableEntry(entry.path(), lstatOrThrow(entry.path()), info);
}

void checkRemovable(const fs::path& path) {
  const fs::path parent = path.parent_path();
  if (::faccessat(AT_FDCWD, parent.c_str(), W_OK | X_OK, AT_EACCESS) != 0) throwErrno(errno, "remove");
  struct stat folder {};
  if (::stat(parent.c_str(), &folder) != 0) throwErrno(errno, "stat");
  checkRemovableEntry(path, lstatOrThrow(path), folder);
}

// Copies back into `into` whatever of `from` it lacks, going into folders both have.
void putBack(const fs::path& from, const fs::path& into) {
  struct stat info {};
  if (::lstat(into.c_str(), &info) != 0) {
    if (errno != ENOENT) throwErrno(errno, "lstat");
    copyTree(from, into, std::nullopt);
    return;
  }
  if (!S_ISDIR(info.st_mode)) return;
  for (const fs::directory_entry& entry : fs::directory_iterator(from))
    putBack(entry.path(), into / entry.path().filename());
}

}  // namespace

void renameByClaiming(const fs::path& from, const fs::path& to) {
  const struct stat info = lstatOrThrow(from);
  if (!S_ISDIR(info.st_mode)) {
    if (::link(from.c_str(), to.c_str()) != 0) throwErrno(errno, "link");
    if (::unlink(from.c_str()) != 0) {
      const int error = errno;
      ::unlink(to.c_str());
      throwErrno(error, "unlink");
    }
    return;
  }
  // The empty folder holds the name; renaming a folder onto an empty folder is allowed, and
  // fails if anything was put into it meanwhile.
  if (::mkdir(to.c_str(), S_IRWXU) != 0) throwErrno(errno, "mkdir");
  if (::rename(from.c_str(), to.c_str()) != 0) {
    const int error = errno;
    ::rmdir(to.c_str());
    throwErrno(error, "rename");
  }
}

void renameNoReplace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
  const int error = errno;
  // EINVAL: the file system does not know the flag (or a folder into itself, which the
  // fallback refuses the same way).
  if (error == EINVAL || error == ENOSYS) return renameByClaiming(from, to);
  throwErrno(error, "rename");
}

fs::path placeNew(const fs::path& folder, const std::string& name,
                  const std::function<void(const fs::path& temporary)>& make) {
  const fs::path temporary = freshTemporary(folder);
  try {
    const fs::path target = freeURL(folder, name);
    make(temporary);
    renameNoReplace(temporary, target);
    return target;
  } catch (...) {
    std::error_code ignored;
    removeTree(temporary, ignored, Owner::ours);
    throw;
  }
}

fs::path copyInto(const fs::path& source, const fs::path& folder, const std::string& name) {
  return placeNew(folder, name, [&](const fs::path& temporary) { copyTree(source, temporary, std::nullopt); });
}

fs::path moveInto(const fs::path& source, const fs::path& folder, const std::string& name) {
  const fs::path target = freeURL(folder, name);
  try {
    renameNoReplace(source, target);
    return target;
  } catch (const std::system_error& error) {
    if (error.code() != std::errc::cross_device_link) throw;
  }
  // Across file systems: copy, then remove the source. Removal is checked first, so that a
  // source that cannot go is never copied.
  checkRemovable(source);
  const fs::path placed = copyInto(source, folder, name);
  std::error_code removal;
  removeTree(source, removal, Owner::user);
  if (!removal) return placed;

  // Something could not be removed after all (changed meanwhile, immutable, busy): put back what
  // was removed, so the source is whole again, and drop the copy. Should that fail as well, the
  // copy is the one whole item.
  try {
    putBack(placed, source);
  } catch (const std::system_error&) {
    throw MoveNotFinished(removal, placed);
  }
  std::error_code ignored;
  removeTree(placed, ignored, Owner::ours);
  throw MoveNotFinished(removal, source);
}

}  // namespace Actions
