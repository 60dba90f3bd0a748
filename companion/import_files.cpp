#include "companion/import_module.h"
#include "companion/ombrix.h"
#include "platform/own_module.h"

namespace Ombrix {

Outcome importFiles(const std::vector<std::filesystem::path>& urls) {
  const std::optional<Endpoint> found = endpoint();
  if (!found || !detail::usable(*found)) throw Problem::notRunning();

  auto send = reinterpret_cast<detail::SendFunction>(
      Platform::ownModuleSymbol(detail::moduleName, detail::sendSymbol));
  Outcome outcome;
  send(&urls, &*found, &outcome);
  return outcome;
}

}  // namespace Ombrix
