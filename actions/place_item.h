#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

// New items are placed without ever replacing an existing one: they are made under a
// temporary name in the destination folder and then renamed into the free name with a
// no-replace rename. Every function throws std::system_error carrying the platform's
// reason, and leaves no temporary behind.
namespace Actions {

// `make` writes the new item at the temporary path it is given; the result lands at
// freeURL(folder, name), which is returned.
std::filesystem::path placeNew(const std::filesystem::path& folder, const std::string& name,
                               const std::function<void(const std::filesystem::path& temporary)>& make);

// A copy of a file, symlink or whole folder, placed as above. Throws CopyFailed when an item
// could not be copied.
std::filesystem::path copyInto(const std::filesystem::path& source, const std::filesystem::path& folder,
                               const std::string& name);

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
// MoveNotFinished. The user's files never get their modes changed.
std::filesystem::path moveInto(const std::filesystem::path& source, const std::filesystem::path& folder,
                               const std::string& name);

// Renames that never replace what is already at the destination. Both throw std::system_error
// with the platform's reason ("File exists" when the name is taken).
// renameat2(RENAME_NOREPLACE); where the file system refuses the flag, renameByClaiming.
void renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);
// The fallback: link()+unlink() for anything but a folder; for a folder, claim the name with
// mkdir() and rename onto that empty folder.
void renameByClaiming(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace Actions
