#include "storage/paths.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "platform/translation.h"
#include "storage/root_rule.h"

namespace Paths {

namespace detail {

std::string homeFrom(const char* userDatabaseHome, const char* envHome) {
  if (userDatabaseHome && *userDatabaseHome) return userDatabaseHome;
  if (envHome && *envHome) return envHome;
  return "/";
}

std::filesystem::path rootFrom(const char* tdlHome, const char* xdgConfigHome, const std::string& home) {
  if (tdlHome && *tdlHome) return tdlHome;
#ifdef __APPLE__
  (void)xdgConfigHome;
  return std::filesystem::path(home) / "Library/Application Support/Tandrel";
#else
  if (xdgConfigHome && *xdgConfigHome == '/') return std::filesystem::path(xdgConfigHome) / "tandrel";
  return std::filesystem::path(home) / ".config" / "tandrel";
#endif
}

}  // namespace detail

namespace {

// The home field of the current user's entry in the user database, or nothing.
std::string userDatabaseHome() {
  long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? static_cast<size_t>(hint) : 4096);
  for (;;) {
    passwd entry{};
    passwd* found = nullptr;
    int rc = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
    if (rc == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (rc != 0 || !found || !found->pw_dir) return {};
    return found->pw_dir;
  }
}

std::filesystem::path computeRoot() {
  std::filesystem::path rule = detail::rootFrom(std::getenv("TDL_HOME"), std::getenv("XDG_CONFIG_HOME"), realHome());
  // A relative TDL_HOME names a folder under the current folder of the moment it is first
  // asked for; fixing it now keeps the root stable if the process changes folder later.
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(rule, ec);
  return ec ? rule : absolute;
}

void createEmptyFile(const std::filesystem::path& path) {
  // O_EXCL: never truncate a file that appeared in the meantime.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) ::close(fd);
}

}  // namespace

std::filesystem::path root() {
  // Never destroyed: the log writer may still ask for it while the process exits.
  static const std::filesystem::path* const value = new std::filesystem::path(computeRoot());
  return *value;
}

std::string realHome() {
  std::string fromDatabase = userDatabaseHome();
  return detail::homeFrom(fromDatabase.c_str(), std::getenv("HOME"));
}

std::filesystem::path config() { return root() / "config.json"; }
std::filesystem::path cut() { return root() / "cut.json"; }
std::filesystem::path log() { return root() / "tdl.log"; }
std::filesystem::path templates() { return root() / "Templates"; }

void ensure() {
  const std::filesystem::path folder = templates();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);

  // One visible entry is enough to know: a huge template folder is not listed to its end.
  std::filesystem::directory_iterator it(folder, ec);
  if (!ec) {
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      if (!it->path().filename().string().starts_with('.')) return;
    }
  }
  // TRANSLATORS: the name of the plain text template, made once in the templates folder.
  createEmptyFile(folder / Tr::tr("文本文件.txt"));
  createEmptyFile(folder / "Markdown.md");
}

}  // namespace Paths
