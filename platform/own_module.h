#pragma once

#include <string>

namespace Platform {

// Opens one of Tandrel's own shared modules (such as "libtandrel-images.so"), which lie beside
// the core library both in the build tree and when installed, and returns the address of one of
// its symbols. The module is opened once and stays loaded. Throws std::runtime_error with the
// loader's message when the module or the symbol is missing.
void* ownModuleSymbol(const std::string& module, const std::string& symbol);

}  // namespace Platform
