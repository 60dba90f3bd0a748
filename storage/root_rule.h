#pragma once

#include <filesystem>
#include <string>

// The pure rules behind Paths::root and Paths::realHome, apart from the process environment so
// that they can be checked with any inputs. A null pointer means "not set".
namespace Paths::detail {

// The home folder: the user database's entry when it has one, else $HOME, else "/".
// "/" is the last resort because nobody but root can write there: a shared writable folder
// such as /tmp would let another user plant settings.
std::string homeFrom(const char* userDatabaseHome, const char* envHome);

// The storage root from TDL_HOME, XDG_CONFIG_HOME and the home folder. The result may be
// relative (a relative TDL_HOME); Paths::root makes it absolute against the current folder.
std::filesystem::path rootFrom(const char* tdlHome, const char* xdgConfigHome, const std::string& home);

}  // namespace Paths::detail
