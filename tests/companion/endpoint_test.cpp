#include <gtest/gtest.h>

#include "companion/fake_home.h"
#include "companion/ombrix.h"
#include "storage/paths.h"

namespace {

TEST(Endpoint, ComesFromTheUserDatabaseHomeNotFromHOME) {
  ASSERT_FALSE(FakeHome::path().empty());
  setenv("HOME", "/nonexistent-home", 1);
  FakeHome::writeApiJson(R"({"port":4711,"token":"abc"})");
  const auto found = Ombrix::endpoint();
  ASSERT_TRUE(found);
  EXPECT_EQ(found->port, 4711);
  EXPECT_EQ(found->token, "abc");
}

TEST(Endpoint, IsReadAfreshWithEveryFileContent) {
  struct Case {
    const char* file;  // nullptr: no api.json at all
    std::optional<Ombrix::Endpoint> expected;
  };
  using E = Ombrix::Endpoint;
  const Case cases[] = {
      {nullptr, std::nullopt},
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
  };
  for (const Case& c : cases) {
    if (c.file)
      FakeHome::writeApiJson(c.file);
    else
      FakeHome::removeApiJson();
    const auto found = Ombrix::endpoint();
    SCOPED_TRACE(c.file ? c.file : "(no file)");
    ASSERT_EQ(found.has_value(), c.expected.has_value());
    if (found) {
      EXPECT_EQ(found->port, c.expected->port);
      EXPECT_EQ(found->token, c.expected->token);
    }
  }
}

TEST(Endpoint, UnreadableFileIsNone) {
  FakeHome::writeApiJson(R"({"port":8080,"token":"t"})");
  const auto file = FakeHome::path() / "Library/Application Support/OMBRIX/api.json";
  std::filesystem::remove(file);
  std::filesystem::create_directory(file);  // a folder where the file should be
  EXPECT_FALSE(Ombrix::endpoint());
  std::filesystem::remove(file);
}

}  // namespace
