#pragma once

#include <string>

namespace Platform {

// Opens one of Tandrel's own shared modules (such as "libtandrel-images.so"), which lie beside
// the core library both in the build tree and when installed, and returns the object that its
// TANDREL_OWN_MODULE line exports. The module is opened once and stays loaded. Throws
// std::runtime_error with the loader's message when the module cannot be loaded.
void* ownModuleObject(const std::string& module);

// One of Tandrel's own helper programs (such as "tandrel-x11-clipboard"), which lie beside the
// core library like the modules.
std::string ownProgramPath(const std::string& program);

// The module that implements Interface, as the interface names it (Interface::moduleName).
// The interface is declared beside the code that uses it; the module only implements it.
template <class Interface>
Interface& ownModule() {
  return *static_cast<Interface*>(ownModuleObject(Interface::moduleName));
}

}  // namespace Platform

// Written once in a module: exports the one process-wide Implementation as its Interface.
#define TANDREL_OWN_MODULE(Interface, Implementation)                                  \
  extern "C" __attribute__((visibility("default"))) void* tandrel_own_module_object() { \
    static Implementation object;                                                      \
    return static_cast<Interface*>(&object);                                           \
  }
