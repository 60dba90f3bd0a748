#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "companion/ombrix.h"

namespace Ombrix {

// The HTTP exchange with the import service. It lives in libtandrel-companion.so, loaded on the
// first send (Platform::ownModule<Ombrix::Importer>), so that building a menu never loads an
// HTTP client.
class Importer {
 public:
  static constexpr const char* moduleName = "libtandrel-companion.so";

  // Posts the items to the import service at the endpoint and returns its answer. Blocks the
  // calling thread; throws Problem.
  virtual Outcome post(const std::vector<std::filesystem::path>& urls, const Endpoint& endpoint,
                       const StopRequested& stopRequested) = 0;

 protected:
  ~Importer() = default;
};

// Whether a request may be sent to the endpoint at all: a port a URL can carry (port 0 would
// quietly become the scheme's default port), and a token that cannot break out of its header line.
inline bool usable(const Endpoint& endpoint) {
  if (endpoint.port < 1 || endpoint.port > 65535) return false;
  return endpoint.token.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

}  // namespace Ombrix
