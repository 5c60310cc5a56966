// A shared library loaded at run time (dlopen) and its exported symbols (dlsym).
// Owns the handle: the library is released when the object dies unless `keepLoaded` was
// called. Failures are values: an empty object, a null symbol.
#pragma once

#include <string>

namespace zt::platform {

class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  ~DynamicLibrary();
  DynamicLibrary(DynamicLibrary&& other) noexcept;
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  // Loads the library at `path`; a bare file name leaves the search to the system loader.
  // An empty object when it cannot be loaded (`loadError` then says why).
  static DynamicLibrary open(const std::string& path, std::string* loadError = nullptr);

  bool isLoaded() const { return handle != nullptr; }
  // The address of an exported symbol, or null when the library does not export it.
  void* symbol(const char* name) const;
  // Leaves the library mapped for the rest of the process, whatever happens to this object.
  void keepLoaded() { handle = nullptr; }

 private:
  explicit DynamicLibrary(void* loadedHandle) : handle(loadedHandle) {}
  void* handle = nullptr;
};

}  // namespace zt::platform
