#include "actions/place_item.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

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

// Opens a regular file for copying, never following a symlink and never waiting on a FIFO.
int openSource(const fs::path& from) {
  const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) throwErrno(errno, "open");
  struct stat info {};
  const int status = ::fstat(in, &info) != 0 ? errno : S_ISREG(info.st_mode) ? 0 : ENOTSUP;  // swapped for a pipe?
  if (status != 0) {
    ::close(in);
    throwErrno(status, "open");
  }
  return in;
}

// Copies the content of the regular file `from` into `out`, then gives `out` the mode and
// times of `info` (times are a courtesy).
void copyContent(const fs::path& from, int out, const struct stat& info) {
  const int in = openSource(from);
  int error = Platform::FileIO::copyAll(in, out);
  ::close(in);
  if (error == 0 && ::fchmod(out, info.st_mode & 07777) != 0) error = errno;
  if (error != 0) throwErrno(error, "copy");
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
  ::futimens(out, times);
}

// Copies one regular file into a new file `to`. Our own loop rather than the standard
// library's, whose fallback turns every failure (a full disk among them) into EIO.
void copyFile(const fs::path& from, const fs::path& to, const struct stat& info) {
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (out < 0) throwErrno(errno, "open");
  try {
    copyContent(from, out, info);
  } catch (...) {
    ::close(out);
    throw;
  }
  if (::close(out) != 0) throwErrno(errno, "close");
}

struct Identity {
  dev_t device;
  ino_t inode;
};

// What a folder copy knows of itself, so that it never walks into what it is writing: the
// identity of its top folder, and that folder's hidden name, which a view of the destination
// through another file system (a FUSE mirror, with device numbers of its own) still shows.
struct OwnCopy {
  std::string name;  // empty: a copy to a name of the user's, which may occur anywhere
  std::optional<Identity> top;
  bool met = false;
  std::vector<Identity> walking;  // the source folders being copied, outermost first
};

bool same(const Identity& identity, const struct stat& info) {
  return identity.device == info.st_dev && identity.inode == info.st_ino;
}

// A folder that holds a mount of itself (or of a folder above it) never ends: walking it fails
// with ELOOP instead of filling the disk.
void enter(std::vector<Identity>& walking, const struct stat& folder) {
  for (const Identity& outer : walking)
    if (same(outer, folder)) throwErrno(ELOOP, "copy");
  walking.push_back(Identity{folder.st_dev, folder.st_ino});
}

void copyItem(const fs::path& from, const fs::path& to, OwnCopy& own);

// Copies one item, not following symlinks, keeping modes and times. Where the copy meets
// itself inside the source it leaves itself out and says so in `own`.
// std::filesystem::copy sets a folder's mode before filling it, which breaks read-only folders.
// A failure names the deepest item that could not be copied.
void copyTree(const fs::path& from, const fs::path& to, OwnCopy& own) {
  try {
    copyItem(from, to, own);
  } catch (const CopyFailed&) {
    throw;
  } catch (const std::system_error& error) {
    throw CopyFailed(error.code(), from);
  }
}

void copyItem(const fs::path& from, const fs::path& to, OwnCopy& own) {
  const struct stat info = lstatOrThrow(from);
  if (own.top && same(*own.top, info)) {
    own.met = true;
    return;
  }

  if (S_ISLNK(info.st_mode)) {
    fs::create_symlink(fs::read_symlink(from), to);
  } else if (S_ISREG(info.st_mode)) {
    copyFile(from, to, info);
    return;
  } else if (S_ISDIR(info.st_mode)) {
    if (::mkdir(to.c_str(), S_IRWXU) != 0) throwErrno(errno, "mkdir");
    if (!own.top) {
      const struct stat made = lstatOrThrow(to);
      own.top = Identity{made.st_dev, made.st_ino};
    }
    enter(own.walking, info);
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
      if (!own.name.empty() && entry.path().filename() == own.name && entry.is_directory()) {
        own.met = true;
        continue;
      }
      copyTree(entry.path(), to / entry.path().filename(), own);
    }
    own.walking.pop_back();
    if (::chmod(to.c_str(), info.st_mode & 07777) != 0) throwErrno(errno, "chmod");
  } else {
    throwErrno(ENOTSUP, "copy");  // sockets, pipes and devices are not copied
  }

  const struct timespec times[2] = {info.st_atim, info.st_mtim};
  ::utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW);  // times are a courtesy
}

// How many times a name taken by another writer between our look and our placing is given up
// for the next free one. Each retry means a writer that raced us and won; a hundred of them
// means something else is wrong.
constexpr int placingAttempts = 100;

// Places with `place(target)` at the free name for `name`, taking the next free name while
// another writer keeps winning the race for it (EEXIST).
fs::path placeUnderFreeName(const fs::path& folder, const std::string& name,
                            const std::function<void(const fs::path& target)>& place) {
  std::set<std::string> taken;
  for (int attempt = 0; attempt < placingAttempts; ++attempt) {
    const fs::path target = freeURL(folder, name, taken);
    try {
      place(target);
      return target;
    } catch (const std::system_error& error) {
      if (error.code() != std::errc::file_exists) throw;
      taken.insert(target.filename().string());
    }
  }
  throwErrno(EEXIST, "rename");
}

using Platform::FileIO::Descriptor;

// An unnamed file is linked in through its /proc/self/fd entry; without /proc the named
// temporary is used.
bool canLinkUnnamedFiles() {
  static const bool can = ::access("/proc/self/fd", X_OK) == 0;
  return can;
}

// A copy of a file, symlink or folder placed at the free name for `name`; `refuseItself`
// turns a folder copy that met itself inside the source into IntoItself.
fs::path copyPlaced(const fs::path& source, const fs::path& folder, const std::string& name, const TemporaryNote& note,
                    bool refuseItself) {
  const struct stat info = lstatOrThrow(source);
  if (S_ISREG(info.st_mode))
    return placeNewFile(folder, name, S_IRUSR | S_IWUSR, [&](int out) { copyContent(source, out, info); });
  return placeNew(
      folder, name,
      [&](const fs::path& temporary) {
        OwnCopy own;
        own.name = temporary.filename().string();
        copyTree(source, temporary, own);
        if (own.met && refuseItself) throw IntoItself();
      },
      note);
}

// Throws when `path` could not be removed: its folder must let us remove entries, and a folder
// must let us list and empty it, all the way down. Sticky folders let only the owners remove.
void checkRemovableEntry(const fs::path& path, const struct stat& info, const struct stat& parent,
                         std::vector<Identity>& walking) {
  const uid_t me = ::geteuid();
  if ((parent.st_mode & S_ISVTX) && me != 0 && me != info.st_uid && me != parent.st_uid) throwErrno(EPERM, "remove");
  if (!S_ISDIR(info.st_mode)) return;
  if (::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK | X_OK, AT_EACCESS) != 0) throwErrno(errno, "remove");
  enter(walking, info);
  for (const fs::directory_entry& entry : fs::directory_iterator(path))
    checkRemovableEntry(entry.path(), lstatOrThrow(entry.path()), info, walking);
  walking.pop_back();
}

void checkRemovable(const fs::path& path) {
  const fs::path parent = path.parent_path();
  if (::faccessat(AT_FDCWD, parent.c_str(), W_OK | X_OK, AT_EACCESS) != 0) throwErrno(errno, "remove");
  struct stat folder {};
  if (::stat(parent.c_str(), &folder) != 0) throwErrno(errno, "stat");
  std::vector<Identity> walking;
  checkRemovableEntry(path, lstatOrThrow(path), folder, walking);
}

// Copies back into `into` whatever of `from` it lacks, going into folders both have.
void putBack(const fs::path& from, const fs::path& into) {
  struct stat info {};
  if (::lstat(into.c_str(), &info) != 0) {
    if (errno != ENOENT) throwErrno(errno, "lstat");
    OwnCopy own;
    copyTree(from, into, own);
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
                  const std::function<void(const fs::path& temporary)>& make, const TemporaryNote& note) {
  const fs::path temporary = freshTemporary(folder);
  try {
    if (note) note(temporary);
    make(temporary);
    return placeUnderFreeName(folder, name, [&](const fs::path& target) { renameNoReplace(temporary, target); });
  } catch (...) {
    std::error_code ignored;
    removeTree(temporary, ignored, Owner::ours);
    throw;
  }
}

fs::path placeNewFile(const fs::path& folder, const std::string& name, mode_t mode,
                      const std::function<void(int descriptor)>& write) {
  Descriptor file(canLinkUnnamedFiles() ? ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode) : -1);
  if (file.get() < 0) {
    // EOPNOTSUPP: this file system has no unnamed files; EISDIR: this kernel does not know them.
    if (canLinkUnnamedFiles() && errno != EOPNOTSUPP && errno != EISDIR) throwErrno(errno, "open");
    return placeNew(folder, name, [&](const fs::path& temporary) {
      Descriptor named(::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode));
      if (named.get() < 0) throwErrno(errno, "open");
      write(named.get());
      if (const int error = named.close()) throwErrno(error, "close");
    });
  }
  write(file.get());
  const std::string unnamed = "/proc/self/fd/" + std::to_string(file.get());
  const fs::path target = placeUnderFreeName(folder, name, [&](const fs::path& target) {
    if (::linkat(AT_FDCWD, unnamed.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) != 0) throwErrno(errno, "link");
  });
  if (const int error = file.close()) {
    ::unlink(target.c_str());
    throwErrno(error, "close");
  }
  return target;
}

fs::path copyInto(const fs::path& source, const fs::path& folder, const std::string& name, const TemporaryNote& note) {
  return copyPlaced(source, folder, name, note, false);
}

bool isInside(const fs::path& folder, const fs::path& item) {
  struct stat own {};
  if (::lstat(item.c_str(), &own) != 0 || !S_ISDIR(own.st_mode)) return false;
  char* resolved = ::realpath(folder.c_str(), nullptr);
  if (!resolved) return false;
  fs::path at = resolved;
  std::free(resolved);
  for (;;) {
    struct stat info {};
    if (::stat(at.c_str(), &info) == 0 && info.st_dev == own.st_dev && info.st_ino == own.st_ino) return true;
    if (!at.has_relative_path()) return false;
    at = at.parent_path();
  }
}

bool removeLeftover(const fs::path& temporary) {
  if (!temporary.is_absolute() || !temporary.filename().string().starts_with(".tandrel-")) return false;
  struct stat info {};
  if (::lstat(temporary.c_str(), &info) != 0) return false;
  std::error_code error;
  removeTree(temporary, error, Owner::ours);
  return !error;
}

fs::path moveInto(const fs::path& source, const fs::path& folder, const std::string& name, const TemporaryNote& note) {
  if (isInside(folder, source)) throw IntoItself();
  try {
    return placeUnderFreeName(folder, name, [&](const fs::path& target) { renameNoReplace(source, target); });
  } catch (const std::system_error& error) {
    if (error.code() != std::errc::cross_device_link) throw;
  }
  // Across file systems: copy, then remove the source. Removal is checked first, so that a
  // source that cannot go is never copied.
  checkRemovable(source);
  const fs::path placed = copyPlaced(source, folder, name, note, true);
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
