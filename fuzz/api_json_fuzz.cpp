// Ombrix's api.json, read through the real endpoint lookup from a stand-in home that the
// user database gives this process (see tests/fakes/fake_home.h).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "companion/ombrix.h"
#include "fakes/fake_home.h"
#include "support/temp_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path home = FakeHome::path();
  if (home.empty()) {
    // Never write into the machine's real home.
    std::fprintf(stderr, "the user database does not give the stand-in home; is libnss-wrapper installed?\n");
    std::abort();
  }
  TestSupport::writeFile(FakeHome::apiJson(), std::string(reinterpret_cast<const char*>(data), size));
  (void)Ombrix::endpoint();
  return 0;
}
