// The entry points through which Nautilus loads the module: it opens the shared object, calls
// nautilus_module_initialize with a GTypeModule, asks nautilus_module_list_types for the types
// and makes one object of each.

#include <gmodule.h>

#include "hosts/common/menu_source.h"
#include "hosts/common/run_command.h"
#include "hosts/nautilus/menu_provider.h"

namespace {

GType types[1];

}  // namespace

// nautilus-extension.h declares these three outside its C block, so a C++ file that includes it
// cannot give them C linkage; they are declared here instead.
extern "C" {

G_MODULE_EXPORT void nautilus_module_initialize(GTypeModule* module) {
  Hosts::setHost("nautilus");
  types[0] = NautilusHost::registerMenuProvider(module);
}

G_MODULE_EXPORT void nautilus_module_shutdown(void) {
  Hosts::shutDown();
}

G_MODULE_EXPORT void nautilus_module_list_types(const GType** list, int* count) {
  *list = types;
  *count = G_N_ELEMENTS(types);
}

}  // extern "C"
