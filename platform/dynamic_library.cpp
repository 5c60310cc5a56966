#include "platform/dynamic_library.h"

#include <dlfcn.h>

#include <utility>

namespace zt::platform {

DynamicLibrary::~DynamicLibrary() {
  if (handle) dlclose(handle);
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept : handle(std::exchange(other.handle, nullptr)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  if (this != &other) {
    if (handle) dlclose(handle);
    handle = std::exchange(other.handle, nullptr);
  }
  return *this;
}

DynamicLibrary DynamicLibrary::open(const std::string& path, std::string* loadError) {
  // RTLD_LOCAL keeps the library's symbols out of the global namespace, so two runtimes
  // loaded from different folders cannot resolve into each other.
  void* loaded = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!loaded && loadError) {
    const char* reason = dlerror();
    *loadError = reason ? reason : "cannot load " + path;
  }
  return DynamicLibrary(loaded);
}

void* DynamicLibrary::symbol(const char* name) const {
  if (!handle) return nullptr;
  return dlsym(handle, name);
}

}  // namespace zt::platform
