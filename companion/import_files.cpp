#include "companion/importer.h"
#include "companion/ombrix.h"
#include "platform/own_module.h"

namespace Ombrix {

Outcome importFiles(const std::vector<std::filesystem::path>& urls) {
  const std::optional<Endpoint> found = endpoint();
  if (!found || !usable(*found)) throw Problem::notRunning();
  return Platform::ownModule<Importer>().post(urls, *found);
}

}  // namespace Ombrix
