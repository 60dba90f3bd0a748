/*
 * Locates files beside the shared object holding this code, and caches by module name the object
 * that each loaded module's entry function returns.
 */
#include "platform/own_module.h"

#include <dlfcn.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>

namespace Platform {
namespace {

constexpr const char* objectSymbol = "tandrel_own_module_object";

// dladdr maps an address in this library to the file it was loaded from; on failure the path is
// empty, so callers end up with the bare name.
std::filesystem::path coreLibraryFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ownModuleObject), &info) == 0 || info.dli_fname == nullptr) return {};
  return std::filesystem::path(info.dli_fname).parent_path();
}

}  // namespace

std::string ownProgramPath(const std::string& program) { return (coreLibraryFolder() / program).string(); }

void* ownModuleObject(const std::string& module) {
  static std::mutex mutex;
  static std::map<std::string, void*> objects;
  // Held through dlopen and entry(), so a module's start-up code must not call back here: the
  // mutex is not recursive.
  std::lock_guard lock(mutex);

  void*& object = objects[module];
  if (object != nullptr) return object;
  // A failed load is tried again on the next call, so a module installed later is picked up.
  const std::filesystem::path path = coreLibraryFolder() / module;
  // RTLD_NOW makes an unresolved function fail here, not at its first call.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = dlerror();
    throw std::runtime_error(error ? error : "cannot load " + path.string());
  }
  auto entry = reinterpret_cast<void* (*)()>(dlsym(handle, objectSymbol));
  if (entry == nullptr) throw std::runtime_error(std::string("missing ") + objectSymbol + " in " + module);
  object = entry();
  return object;
}

}  // namespace Platform
