#pragma once

#include <functional>
#include <optional>
#include <string>

#include "storage/config.h"

// The settings, cached by the settings file's modification time.
namespace ConfigStore {

// The default record: every switch on, and the terminal and editors found installed on this
// machine (probes the disk each time).
Config defaults();

// Never fails: a missing or broken file gives the default record; a member the file lacks
// takes its default.
Config load();

// load(), reading the file whatever its modification time: for a process that lives on and
// must see another writer's file even when it carries the time of the one read before (both
// written within one tick of the file system's clock).
Config loadAfresh();

// Why the settings file on disk is not one that load() can read ("parse error at line 2,
// column 5: …", "larger than 1048576 bytes"), or nullopt when it is, or when there is none.
// For writers: load() quietly takes the defaults in place of such a file, and saving over it
// would lose whatever the user had in it.
std::optional<std::string> problem();

// Writes the record atomically; false when it could not be written. A settings file that is a
// symbolic link stays one: the file it leads to is replaced.
bool save(const Config& config);

// Holds the settings for one load-change-save among processes (an flock on a lock file in the
// storage folder), so two writers at once never lose each other's change. Waits a few seconds
// at most for another writer; busy() tells when that was not enough. Where no lock file can be
// made (a folder closed to us), nothing is locked and the save says what is wrong.
class WriteLock {
 public:
  WriteLock();
  ~WriteLock();
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;
  bool busy() const { return busy_; }

 private:
  int descriptor_ = -1;
  bool busy_ = false;
};

// What change() did.
enum class Change {
  saved,
  busy,        // another writer held the settings for too long; nothing was changed
  unreadable,  // the file on disk does not read (problem() says why); nothing was changed
  failed,      // the file could not be written
};

// One read-modify-write under the WriteLock: the file is read afresh (never the cache, which
// another writer's file of the same modification time would leave stale), `edit` changes the
// record, and it is saved. So each writer changes only what it means to and two writers at once
// lose nothing. A file that does not read is left alone unless `force`, which starts from the
// defaults.
Change change(const std::function<void(Config&)>& edit, bool force = false);

}  // namespace ConfigStore
