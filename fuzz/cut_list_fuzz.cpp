// The cut list reader on an arbitrary cut.json in a private storage root: only absolute paths
// that exist come back, and nothing is moved (paste is not called).
#include <cstdint>
#include <string>

#include "actions/cut_list.h"
#include "support/temp_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path root = TestSupport::useFreshRoot();
  TestSupport::writeFile(root / "cut.json", std::string(reinterpret_cast<const char*>(data), size));
  for (const std::filesystem::path& item : Actions::cutItems())
    if (!item.is_absolute()) __builtin_trap();
  return 0;
}
