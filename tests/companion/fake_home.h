#pragma once

#include <filesystem>
#include <string>

// The companion reads Ombrix's api.json under the user's home from the user database. This test
// program restarts itself under nss_wrapper before main, with a user database that gives the
// current user a home in a fresh temporary folder, so no test touches the machine's real home.
namespace FakeHome {

// The home the user database gives now; empty when the restart under nss_wrapper did not happen.
std::filesystem::path path();

// <home>/Library/Application Support/OMBRIX/api.json
std::filesystem::path apiJson();

// Writes apiJson(). Fails the test, writing nothing,
// when the user database does not give the fake home.
void writeApiJson(const std::string& text);
void removeApiJson();

}  // namespace FakeHome
