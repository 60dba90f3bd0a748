#include "platform/own_module.h"

#include <dlfcn.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>

namespace Platform {
namespace {

std::filesystem::path coreLibraryFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ownModuleSymbol), &info) == 0 || info.dli_fname == nullptr) return {};
  return std::filesystem::path(info.dli_fname).parent_path();
}

}  // namespace

void* ownModuleSymbol(const std::string& module, const std::string& symbol) {
  static std::mutex mutex;
  static std::map<std::string, void*> handles;
  std::lock_guard lock(mutex);

  void*& handle = handles[module];
  if (handle == nullptr) {
    const std::filesystem::path path = coreLibraryFolder() / module;
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* error = dlerror();
      throw std::runtime_error(error ? error : "cannot load " + path.string());
    }
  }
  void* address = dlsym(handle, symbol.c_str());
  if (address == nullptr) throw std::runtime_error("missing " + symbol + " in " + module);
  return address;
}

}  // namespace Platform
