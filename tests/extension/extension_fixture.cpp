/*
 * Builds the world an extension test runs in and reads back what it left behind. The storage root
 * is fresh for each test, but extension() may be called repeatedly within one: it swaps desktop
 * and FinderSync while settings, log and cut list persist.
 */
#include "extension_fixture.h"

#include <sstream>

#include "storage/config_store.h"
#include "storage/log.h"
#include "storage/paths.h"

ExtensionTest::ExtensionTest() : root(TestSupport::useFreshRoot()) {}

FinderSync& ExtensionTest::extension(std::optional<std::vector<std::filesystem::path>> selection,
                                     std::optional<std::filesystem::path> target) {
  // The old FinderSync goes first, because it was built on the seam of the desktop that the next
  // line destroys.
  finder.reset();
  desktop = std::make_unique<Platform::Fake::Desktop>(std::move(selection), std::move(target));
  finder = std::make_unique<FinderSync>(desktop->seam());
  return *finder;
}

void ExtensionTest::saveConfig(const std::function<void(Config&)>& change) {
  Config config = ConfigStore::defaults();
  config.editors = {};
  config.terminal = (work / "terminal.desktop").string();
  if (change) change(config);
  ASSERT_TRUE(ConfigStore::save(config));
}

std::vector<std::string> ExtensionTest::logLines() {
  Log::flush();
  std::istringstream in(TestSupport::readFile(Paths::log()));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    // A 20-character time stamp and a space precede the message; substr(21) would throw on a line
    // shorter than 20.
    if (line.size() < 21) continue;
    std::string message = line.substr(21);
    if (message != "extension started") lines.push_back(message);
  }
  return lines;
}

std::filesystem::path ExtensionTest::file(const std::string& name, const std::string& bytes) {
  TestSupport::writeFile(work / name, bytes);
  return work / name;
}

std::filesystem::path ExtensionTest::folder(const std::string& name) {
  std::filesystem::create_directories(work / name);
  return work / name;
}

MenuItem senderWithTag(long tag) {
  MenuItem item;
  item.tag = tag;
  return item;
}
