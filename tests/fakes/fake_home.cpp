/*
 * Gives the tests a throwaway home by starting the program a second time under another user
 * database, and writes or removes Ombrix's files there. The first run creates the folder and
 * passes its path on in an environment variable; the second finds the variable and takes the
 * folder over. path() compares the home the program really sees with the one made here, and the
 * helpers that change files fail the test if they differ.
 */
#include "fakes/fake_home.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "companion/ombrix_places.h"
#include "storage/paths.h"
#include "support/temp_dir.h"

namespace FakeHome {
namespace {

constexpr const char* marker = "TDL_TEST_FAKE_HOME";

void write(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
}

void prepend(const char* name, const std::string& value, char separator) {
  // An unset or empty variable gets the value alone, without a trailing separator. With "a.so" in
  // LD_PRELOAD the result is "libnss_wrapper.so:a.so".
  const char* old = std::getenv(name);
  setenv(name, (old && *old) ? (value + separator + old).c_str() : value.c_str(), 1);
}

// Before main: make the folder and the user database, then exec this program again with
// nss_wrapper preloaded. The restarted program owns the folder and removes it at exit.
struct Restart {
  Restart() {
    // The variable marks the restarted program; without this return it would start itself again
    // endlessly.
    if (const char* folder = std::getenv(marker)) {
      owned = folder;
      return;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "tandrel-home-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern then holds the real path. On failure
    // the program runs on without a fake home.
    if (!mkdtemp(pattern.data())) return;
    const std::filesystem::path folder = pattern;
    std::error_code ignored;
    std::filesystem::create_directory(folder / "home", ignored);
    const std::string uid = std::to_string(getuid()), gid = std::to_string(getgid());
    // The entry carries the real user and group numbers, so a lookup of the current user finds
    // this home.
    write(folder / "passwd", "tandreltest:x:" + uid + ":" + gid + ":Tandrel test:" + (folder / "home").string() +
                                 ":/bin/sh\n");
    write(folder / "group", "tandreltest:x:" + gid + ":\n");

    setenv(marker, folder.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    setenv("XDG_DATA_DIRS", (folder / "no-data").c_str(), 1);
    setenv("NSS_WRAPPER_PASSWD", (folder / "passwd").c_str(), 1);
    setenv("NSS_WRAPPER_GROUP", (folder / "group").c_str(), 1);
    prepend("LD_PRELOAD", "libnss_wrapper.so", ':');
    // The sanitizer runtime wants to come first; nss_wrapper only interposes the user database.
    prepend("ASAN_OPTIONS", "verify_asan_link_order=0", ':');

    // A constructor that runs before main is not given the arguments, so they are read from the
    // kernel, each ended by a NUL.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> words;
    for (size_t at = 0; at < all.size();) {
      const size_t end = all.find('\0', at);
      // An empty argument is kept: "a", NUL, NUL, "b", NUL gives three words.
      words.push_back(all.substr(at, end - at));
      at = end == std::string::npos ? all.size() : end + 1;
    }
    // The pointers lead into words, so they are collected once it has stopped growing. execv needs
    // the null at the end.
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // Returns only on failure. On success no destructor runs, so the folder survives for the
    // restarted program.
    execv("/proc/self/exe", argv.data());
    std::filesystem::remove_all(folder, ignored);  // exec failed: run without the fake home
    unsetenv(marker);
  }
  ~Restart() {
    std::error_code ignored;
    // Empty in a program that was not restarted, which then deletes nothing.
    if (!owned.empty()) std::filesystem::remove_all(owned, ignored);
  }
  std::filesystem::path owned;
} restart;

}  // namespace

std::filesystem::path apiJson() { return Ombrix::detail::apiJsonPathFrom(nullptr, path().string()); }

std::filesystem::path ombrixEntry() { return path() / ".local/share/applications/ombrix.desktop"; }

void installOmbrix() {
  // A fatal assertion returns from the function, so nothing is written when the home is not the
  // fake one.
  ASSERT_FALSE(path().empty()) << "the user database does not give the test home; is libnss-wrapper installed?";
  TestSupport::writeFile(ombrixEntry(), "[Desktop Entry]\nType=Application\nName=Ombrix\nExec=ombrix\n");
}

std::filesystem::path path() {
  if (restart.owned.empty()) return {};
  const std::filesystem::path home = restart.owned / "home";
  // The restart alone is not enough: the loader carries on when it cannot find the preloaded
  // library, and the real home would then be seen.
  return Paths::realHome() == home.string() ? home : std::filesystem::path();
}

void writeApiJson(const std::string& text) {
  ASSERT_FALSE(path().empty()) << "the user database does not give the test home; is libnss-wrapper installed?";
  TestSupport::writeFile(apiJson(), text);
}

void removeApiJson() {
  ASSERT_FALSE(path().empty()) << "the user database does not give the test home; is libnss-wrapper installed?";
  std::error_code ignored;
  // A file that is already gone is no error.
  std::filesystem::remove(apiJson(), ignored);
}

}  // namespace FakeHome
