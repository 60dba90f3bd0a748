#include "nautilus_fixture.h"

#include <glib.h>

NautilusModuleTest::NautilusModuleTest() : root(TestSupport::useFreshRoot()) {
  // A GLib warning or critical from the module (a wrong property, a bad cast) fails the test.
  g_log_set_always_fatal(GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL));
  static NautilusMenuProvider* const loaded = NautilusHarness::loadMenuProvider(NAUTILUS_MODULE);
  provider = loaded;
}

std::filesystem::path NautilusModuleTest::file(const std::string& name, const std::string& bytes) {
  const auto path = work.path() / name;
  TestSupport::writeFile(path, bytes);
  return path;
}

CommandResult runTandrel(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), TANDREL_COMMAND_PATH);
  return runCommand(arguments);
}
