/*
 * Builds the state that host menu tests share, plus helpers that make files, URIs and command
 * runs. Members initialise in declaration order, so the fresh root exists before the module is
 * asked for, and the fatal log levels are set before hostModule() runs, which covers warnings
 * raised while loading.
 */
#include "host_fixture.h"

#include <glib.h>

// A GLib warning or critical from the module (a wrong property, a bad cast) fails the test.
HostModuleTest::HostModuleTest()
    : root(TestSupport::useFreshRoot()),
      host((g_log_set_always_fatal(GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL)),
            HostModules::hostModule())) {}

std::filesystem::path HostModuleTest::file(const std::string& name, const std::string& bytes) {
  const auto path = work.path() / name;
  TestSupport::writeFile(path, bytes);
  return path;
}

std::vector<std::string> HostModuleTest::pictureTool(const std::string& group, const std::string& tool) const {
  if (host.groupsInSubmenus) return {"图片", group, tool};
  return {"图片", tool};
}

std::vector<std::string> uris(const std::vector<std::filesystem::path>& paths) {
  std::vector<std::string> uris;
  for (const auto& path : paths) {
    // Paths must be absolute: g_filename_to_uri returns null for a relative one, and no string can
    // be built from null.
    char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    uris.push_back(uri);
    g_free(uri);
  }
  return uris;
}

std::string uri(const std::filesystem::path& path) { return uris({path}).front(); }

Ran runTandrel(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), TANDREL_COMMAND_PATH);
  return runProgram(arguments, TestSupport::captured);
}
