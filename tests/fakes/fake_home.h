#pragma once

#include <filesystem>
#include <string>

// The companion reads Ombrix's api.json under the user's home from the user database. This test
// program restarts itself under nss_wrapper before main, with a user database that gives the
// current user a home in a fresh temporary folder, so no test touches the machine's real home.
namespace FakeHome {

// The home the user database gives now; empty when the restart under nss_wrapper did not happen.
std::filesystem::path path();

// Where Ombrix's api.json lies in the fake home: <home>/.config/OMBRIX/api.json on Linux.
std::filesystem::path apiJson();

// Ombrix's desktop entry in the fake home: <home>/.local/share/applications/ombrix.desktop.
// Written by SetUp of the tests that need Ombrix installed; the XDG variables that would look
// elsewhere are unset (data folders: an empty one), so the machine's own entries never count.
std::filesystem::path ombrixEntry();
void installOmbrix();

// Writes apiJson(). Fails the test, writing nothing,
// when the user database does not give the fake home.
void writeApiJson(const std::string& text);
void removeApiJson();

}  // namespace FakeHome
