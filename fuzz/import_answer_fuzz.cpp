// The import service's answer, as a success and as a refusal: an Outcome or a Problem, never
// anything else.
#include <cstdint>
#include <string>

#include "companion/import_wire.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  for (long status : {200L, 403L}) {
    try {
      const Ombrix::Outcome outcome = Ombrix::detail::outcomeFrom(status, body);
      (void)outcome.summary();
    } catch (const Ombrix::Problem&) {
    }
  }
  return 0;
}
