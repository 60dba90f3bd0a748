#include "hosts/cli/path_list.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/translation.h"

std::vector<std::string> parsePathList(std::string_view bytes) {
  // A list cut short could end in the first part of another file's name.
  if (!bytes.empty() && bytes.back() != '\0') throw PathListError(Tr::tr("路径列表不完整，什么都没有做"));
  std::vector<std::string> paths;
  for (size_t start = 0; start < bytes.size();) {
    const size_t end = bytes.find('\0', start);
    if (end > start) paths.emplace_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  if (paths.empty()) throw PathListError(Tr::tr("路径列表是空的，什么都没有做"));
  return paths;
}

std::vector<std::string> readPathList(int fd, size_t limit) {
  std::string bytes;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw PathListError(Tr::format(Tr::tr("路径列表读取失败：%s"), {std::strerror(errno)}));
    if (got == 0) break;
    if (bytes.size() + size_t(got) > limit) throw PathListError(Tr::tr("路径列表太长，超过了 64 MiB"));
    bytes.append(buffer, size_t(got));
  }
  return parsePathList(bytes);
}
