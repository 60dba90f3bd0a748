#include "images/named_failure.h"

#include <string>

namespace Images {

Actions::Failure fail(const std::filesystem::path& url, std::string_view message) {
  return Actions::Failure("\u201c" + url.filename().string() + "\u201d" + std::string(message));
}

}  // namespace Images
