#include "hosts/cli/path_list.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/translation.h"

size_t countPaths(std::string_view bytes, std::optional<size_t> expected, size_t countLimit, size_t nameLimit) {
  // A list cut short could end in the first part of another file's name.
  if (!bytes.empty() && bytes.back() != '\0') throw PathListError(Tr::tr("路径列表不完整，什么都没有做"));
  size_t count = 0, names = 0;
  forEachPath(bytes, [&](std::string_view path) {
    ++count;
    // A name starts where a character other than a slash follows a slash or the start.
    for (size_t at = 0; at < path.size(); ++at)
      if (path[at] != '/' && (at == 0 || path[at - 1] == '/')) ++names;
  });
  if (count > countLimit)
    throw PathListError(Tr::format(Tr::tr("路径列表太长，超过了 %s 个路径"), {std::to_string(countLimit)}));
  const size_t namesAllowed = std::min(nameLimit, pathNamesBeforeBytes + bytes.size() / pathBytesPerName);
  if (names > namesAllowed)
    throw PathListError(
        Tr::format(Tr::tr("路径列表太深，所有路径里的各级名称加起来超过了 %s 个"), {std::to_string(namesAllowed)}));
  if (expected && count < *expected) throw PathListError(Tr::tr("路径列表不完整，什么都没有做"));
  if (expected && count > *expected) throw PathListError(Tr::tr("路径列表比给出的路径数长，什么都没有做"));
  if (count == 0) throw PathListError(Tr::tr("路径列表是空的，什么都没有做"));
  return count;
}

std::string readPathList(int fd, size_t limit) {
  std::string bytes;
  // A file given as standard input says its size: read into a buffer made once.
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
    bytes.reserve(std::min(size_t(info.st_size), limit) + 1);
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw PathListError(Tr::format(Tr::tr("路径列表读取失败：%s"), {std::strerror(errno)}));
    if (got == 0) break;
    if (bytes.size() + size_t(got) > limit) throw PathListError(Tr::tr("路径列表太长，超过了 64 MiB"));
    bytes.append(buffer, size_t(got));
  }
  return bytes;
}
