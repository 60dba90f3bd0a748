/*
 * Builds the failure by filling the pattern with the file name first, then the reason, passed even
 * when empty.
 */
#include "images/named_failure.h"

#include <string>

#include "platform/translation.h"

namespace Images {

Actions::Failure fail(const std::filesystem::path& url, const char* pattern, std::string_view reason) {
  return Actions::Failure(Tr::format(pattern, {url.filename().string(), reason}));
}

}  // namespace Images
