/*
 * Checks where the companion looks for api.json and for its desktop entry, and what it makes of
 * what it finds there. Some cases call path functions with explicit environment values; the others
 * run endpoint(), application() and installed() against files placed in the fake home or in
 * temporary folders. The table-driven tests arrange one file per row, call endpoint() again and
 * compare, so nothing may be remembered between calls. The shared state is the process environment
 * and the single api.json path of the fake home.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "companion/ombrix.h"
#include "companion/ombrix_places.h"
#include "fakes/fake_home.h"
#include "storage/application_folders.h"
#include "storage/paths.h"
#include "support/temp_dir.h"

namespace {

TEST(Endpoint, ComesFromTheUserDatabaseHomeNotFromHOME) {
  // An empty path means the restart under nss_wrapper did not happen, so the test stops before it
  // judges the machine's real home.
  ASSERT_FALSE(FakeHome::path().empty());
  // A lookup that trusted HOME would search here, find no api.json and fail the assertion on
  // found.
  setenv("HOME", "/nonexistent-home", 1);
  FakeHome::writeApiJson(R"({"port":4711,"token":"abc"})");
  const auto found = Ombrix::endpoint();
  ASSERT_TRUE(found);
  EXPECT_EQ(found->port, 4711);
  EXPECT_EQ(found->token, "abc");
}

// Ombrix is found where a Linux desktop keeps applications and their files: XDG's folders,
// never the macOS places.
TEST(Places, FollowTheXdgBaseDirectoryRules) {
  using Folders = std::vector<std::filesystem::path>;
  struct Case {
    const char *dataHome, *dataDirs;
    Folders folders;
  };
  // The data home comes before the data dirs, and vector equality makes that order count. "/a:/b/"
  // splits at the colon, and the trailing slash leaves no doubled separator. In the last row
  // "relative" gives way to /h/.local/share, while one usable entry in the list is enough to keep
  // the system defaults out.
  const Case cases[] = {
      {nullptr, nullptr, {"/h/.local/share/applications", "/usr/local/share/applications", "/usr/share/applications"}},
      {"", "", {"/h/.local/share/applications", "/usr/local/share/applications", "/usr/share/applications"}},
      {"/data home", "/a:/b/", {"/data home/applications", "/a/applications", "/b/applications"}},
      // Relative entries are invalid and skipped, so are empty ones.
      {"relative", "x::/opt/应用:", {"/h/.local/share/applications", "/opt/应用/applications"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Paths::detail::applicationFoldersFrom(c.dataHome, c.dataDirs, "/h"), c.folders)
        << (c.dataHome ? c.dataHome : "(unset)") << " | " << (c.dataDirs ? c.dataDirs : "(unset)");

  // An unset and a relative config home both fall back to .config under the home.
  EXPECT_EQ(Ombrix::detail::apiJsonPathFrom(nullptr, "/h"), "/h/.config/OMBRIX/api.json");
  EXPECT_EQ(Ombrix::detail::apiJsonPathFrom("relative", "/h"), "/h/.config/OMBRIX/api.json");
  EXPECT_EQ(Ombrix::detail::apiJsonPathFrom("/conf 中", "/h"), "/conf 中/OMBRIX/api.json");
}

TEST(Presence, IsItsDesktopEntryInTheApplicationFolders) {
  ASSERT_FALSE(FakeHome::path().empty());
  TestSupport::TempDir dirs;
  // Neither folder exists yet, so the lookup must also cope with listed folders that are missing.
  setenv("XDG_DATA_DIRS", ((dirs / "first").string() + ":" + (dirs / "second").string()).c_str(), 1);
  EXPECT_FALSE(Ombrix::installed());
  EXPECT_EQ(Ombrix::application(), std::nullopt);

  std::filesystem::create_directories(dirs / "first/applications/ombrix.desktop");  // a folder is no entry
  EXPECT_FALSE(Ombrix::installed());
  // The search has to go on past the folder of the same name in "first" to reach this file.
  TestSupport::writeFile(dirs / "second/applications/ombrix.desktop", "[Desktop Entry]\n");
  EXPECT_EQ(Ombrix::application(), dirs / "second/applications/ombrix.desktop");

  FakeHome::installOmbrix();  // the user's own entry comes first
  EXPECT_EQ(Ombrix::application(), FakeHome::ombrixEntry());
  EXPECT_TRUE(Ombrix::installed());
}

TEST(Endpoint, FollowsXdgConfigHome) {
  TestSupport::TempDir config;
  setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  TestSupport::writeFile(config / "OMBRIX/api.json", R"({"port":5,"token":"x"})");
  const auto found = Ombrix::endpoint();
  ASSERT_TRUE(found);
  EXPECT_EQ(found->port, 5);
}

TEST(Endpoint, IsReadAfreshWithEveryFileContent) {
  struct Case {
    std::optional<std::string> file;  // none: no api.json at all
    std::optional<Ombrix::Endpoint> expected;
  };
  using E = Ombrix::Endpoint;
  // A port counts when its value is whole, however it is written: 8080.0 and 8.08e3 give 8080,
  // 8080.5 gives none. 18446744073709551615 is 2^64 - 1, too big for a signed 64-bit number. The
  // last two rows differ just in trailing blanks: 4,000 are accepted, 100,000 are not.
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {R"({"port":8080,"token":"t"})", E{8080, "t"}},
      {R"({"token":"t","extra":[1,2],"port":8080})", E{8080, "t"}},
      {R"({"port":8080.0,"token":"t"})", E{8080, "t"}},
      {R"({"port":8.08e3,"token":"t"})", E{8080, "t"}},
      {R"({"port":8080,"token":""})", E{8080, ""}},
      {R"({"port":8080,"token":"令牌 \"x\" \/"})", E{8080, "令牌 \"x\" /"}},
      // No range check here: the import call decides what it can use.
      {R"({"port":0,"token":"t"})", E{0, "t"}},
      {R"({"port":70000,"token":"t"})", E{70000, "t"}},
      {R"({"port":-1,"token":"t"})", E{-1, "t"}},
      {R"({"port":8080.5,"token":"t"})", std::nullopt},
      {R"({"port":"8080","token":"t"})", std::nullopt},
      {R"({"port":true,"token":"t"})", std::nullopt},
      {R"({"port":null,"token":"t"})", std::nullopt},
      {R"({"port":1e300,"token":"t"})", std::nullopt},
      {R"({"port":18446744073709551615,"token":"t"})", std::nullopt},
      {R"({"port":8080})", std::nullopt},
      {R"({"port":8080,"token":null})", std::nullopt},
      {R"({"port":8080,"token":42})", std::nullopt},
      {R"({"token":"t"})", std::nullopt},
      {R"([{"port":8080,"token":"t"}])", std::nullopt},
      {R"("port")", std::nullopt},
      {R"({"port":8080,"token":"t")", std::nullopt},
      {"", std::nullopt},
      // Whatever follows the object, hidden behind a NUL byte or not, spoils it.
      {R"({"port":8080,"token":"t"} x)", std::nullopt},
      {std::string(R"({"port":8080,"token":"t"})") + '\0' + "junk", std::nullopt},
      {std::string(R"({"port":8080,"token":"t"})") + std::string(4000, ' '), E{8080, "t"}},
      {std::string(R"({"port":8080,"token":"t"})") + std::string(100'000, ' '), std::nullopt},
  };
  for (const Case& c : cases) {
    if (c.file)
      FakeHome::writeApiJson(*c.file);
    else
      FakeHome::removeApiJson();
    const auto found = Ombrix::endpoint();
    // Cut to 80 bytes so that the rows padded with blanks do not flood a failure message.
    SCOPED_TRACE(c.file ? c.file->substr(0, 80) : "(no file)");
    // Must be an assertion that stops the test: the block below reads c.expected after checking
    // found alone.
    ASSERT_EQ(found.has_value(), c.expected.has_value());
    if (found) {
      EXPECT_EQ(found->port, c.expected->port);
      EXPECT_EQ(found->token, c.expected->token);
    }
  }
}

// Only a regular file is read, and it is opened without waiting for a writer.
TEST(Endpoint, AnythingButARegularFileIsNoneAtOnce) {
  const std::filesystem::path file = FakeHome::apiJson();
  TestSupport::TempDir elsewhere;
  const std::filesystem::path real = elsewhere / "api.json";
  TestSupport::writeFile(real, R"({"port":8080,"token":"t"})");
  struct Case {
    const char* what;
    std::function<void()> make;
    bool found;
  };
  // /dev/zero never reaches an end, so reading it as a file would not finish. The last row shows
  // that the type of the link's target decides, not the link itself.
  const Case cases[] = {
      {"a folder", [&] { std::filesystem::create_directory(file); }, false},
      {"a FIFO without a writer", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }, false},
      {"a link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", file); }, false},
      {"a link to a regular file", [&] { std::filesystem::create_symlink(real, file); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Writing and then removing the file leaves its parent folder in place, which make() needs to
    // put something else under the same name.
    FakeHome::writeApiJson("{}");
    std::filesystem::remove(file);
    c.make();
    // Runs on its own thread so that a blocked open shows up as a timeout instead of hanging the
    // test program.
    auto read = std::async(std::launch::async, [] { return Ombrix::endpoint(); });
    if (read.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << "the read still waits";
      // A writer that comes and goes lets a blocked open finish, so the test can end.
      const int writer = open(file.c_str(), O_WRONLY | O_NONBLOCK);
      // With O_NONBLOCK, opening a FIFO for writing fails when nobody is reading, hence the check.
      // Closing the writer gives a waiting reader its end of file.
      if (writer >= 0) close(writer);
    }
    EXPECT_EQ(read.get().has_value(), c.found);
    // A leftover folder, FIFO or link would stand in the way of the next row's writeApiJson.
    std::filesystem::remove(file);
  }
}

}  // namespace
