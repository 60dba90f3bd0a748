#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>

// New items are placed without ever replacing an existing one: they are made under a
// temporary name in the destination folder and then renamed into the free name with a
// no-replace rename. When another writer takes that name between our look and our rename
// (EEXIST), the next free name is taken, a bounded number of times. Every function throws
// std::system_error carrying the platform's reason, and leaves no temporary behind.
namespace Actions {

// Told the path of a hidden temporary (".tandrel-…") before anything is made there, so that
// a caller can note it and a later run can remove what an interrupted one left.
using TemporaryNote = std::function<void(const std::filesystem::path& temporary)>;

// `make` writes the new item at the temporary path it is given; the result lands at
// freeURL(folder, name), which is returned.
std::filesystem::path placeNew(const std::filesystem::path& folder, const std::string& name,
                               const std::function<void(const std::filesystem::path& temporary)>& make,
                               const TemporaryNote& note = {});

// A new regular file, placed as above: `write` fills the descriptor it is given (open for
// reading and writing, at offset 0). Where the file system can, the file is written unnamed
// (O_TMPFILE) and linked in once whole, so a process killed meanwhile leaves nothing behind;
// elsewhere through a hidden temporary. The file gets `mode` less the umask.
std::filesystem::path placeNewFile(const std::filesystem::path& folder, const std::string& name, mode_t mode,
                                   const std::function<void(int descriptor)>& write);

// A copy of a file, symlink or whole folder, placed as above. A folder copied into itself
// leaves its own copy out. Throws CopyFailed when an item could not be copied.
std::filesystem::path copyInto(const std::filesystem::path& source, const std::filesystem::path& folder,
                               const std::string& name, const TemporaryNote& note = {});

// A folder that would be moved into itself: the destination is the folder or lies inside it,
// however it was reached (a second mount, a symlink, a mirror of the same files).
struct IntoItself : std::runtime_error {
  IntoItself() : std::runtime_error("into itself") {}
};

// Whether `folder` is `item` or lies inside it, judged by identity (device and inode of the
// folder and of each of its parents against the item's), never by the text of the paths.
// False when `item` is not a folder or `folder` does not resolve.
bool isInside(const std::filesystem::path& folder, const std::filesystem::path& item);

// Removes a hidden temporary of ours (its name begins ".tandrel-") that an interrupted placing
// left; anything else is left alone. Whether something was removed.
bool removeLeftover(const std::filesystem::path& temporary);

// A copy that stopped at one item inside what was copied (a FIFO, a file closed to us):
// `item` is that item's source path, so the message can name it rather than its folder.
struct CopyFailed : std::system_error {
  CopyFailed(std::error_code reason, std::filesystem::path item)
      : std::system_error(reason, "copy"), item(std::move(item)) {}
  std::filesystem::path item;
};

// A move across file systems that copied the item but could not remove the source. Nothing is
// lost and nothing is doubled: `whole` is where the one whole item is now (the source, put back
// as it was, or else the copy).
struct MoveNotFinished : std::system_error {
  MoveNotFinished(std::error_code reason, std::filesystem::path whole)
      : std::system_error(reason, "remove"), whole(std::move(whole)) {}
  std::filesystem::path whole;
};

// rename(2) with no-replace into freeURL(folder, name). Across file systems the item is copied
// and the source then removed; a source that cannot be removed (its folder, or a folder inside
// it, closed to us) fails before anything is copied, and a removal that fails anyway throws
// MoveNotFinished. The user's files never get their modes changed. Throws IntoItself, before
// anything moves, when `folder` lies inside `source`, and when a copy meets itself inside the
// source (the destination seen through another file system); `note` hears of the copy's
// temporary.
std::filesystem::path moveInto(const std::filesystem::path& source, const std::filesystem::path& folder,
                               const std::string& name, const TemporaryNote& note = {});

// Renames that never replace what is already at the destination. Both throw std::system_error
// with the platform's reason ("File exists" when the name is taken).
// renameat2(RENAME_NOREPLACE); where the file system refuses the flag, renameByClaiming.
void renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);
// The fallback: link()+unlink() for anything but a folder; for a folder, claim the name with
// mkdir() and rename onto that empty folder.
void renameByClaiming(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace Actions
