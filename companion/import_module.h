#pragma once

#include <filesystem>
#include <vector>

#include "companion/ombrix.h"

// The contract between the core and libtandrel-companion.so.
namespace Ombrix::detail {

inline constexpr const char* moduleName = "libtandrel-companion.so";
inline constexpr const char* sendSymbol = "tandrel_ombrix_send";

// Posts the items to the import service at the endpoint and stores the answer in *outcome.
// Throws Problem. The endpoint has already been checked with usable().
using SendFunction = void (*)(const std::vector<std::filesystem::path>* urls, const Endpoint* endpoint,
                              Outcome* outcome);

// Whether a request may be sent to the endpoint at all: a port a URL can carry (port 0 would
// quietly become the scheme's default port), and a token that cannot break out of its header line.
inline bool usable(const Endpoint& endpoint) {
  if (endpoint.port < 1 || endpoint.port > 65535) return false;
  return endpoint.token.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

}  // namespace Ombrix::detail
