#include "platform/dynamic_library.h"

#include <windows.h>

#include <filesystem>
#include <utility>

#include "platform/windows/wide_text.h"

namespace zt::platform {

DynamicLibrary::~DynamicLibrary() {
  if (handle) FreeLibrary(static_cast<HMODULE>(handle));
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept : handle(std::exchange(other.handle, nullptr)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  if (this != &other) {
    if (handle) FreeLibrary(static_cast<HMODULE>(handle));
    handle = std::exchange(other.handle, nullptr);
  }
  return *this;
}

DynamicLibrary DynamicLibrary::open(const std::string& path, std::string* loadError) {
  std::filesystem::path file(path);
  // A full path loads that file, and the libraries it needs come from its own folder first.
  // A bare name is searched for in the application folder and the system folders only: the
  // current folder is never searched, so a library planted beside a document is not loaded.
  const DWORD flags = file.is_absolute() ? LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS
                                         : LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
  // No "cannot find the module" dialog box for a library that fails to load.
  const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE loaded = LoadLibraryExW(file.make_preferred().c_str(), nullptr, flags);
  const DWORD error = GetLastError();
  SetErrorMode(previousMode);
  if (!loaded && loadError) *loadError = "cannot load " + path + ": " + windowsErrorText(error);
  return DynamicLibrary(loaded);
}

void* DynamicLibrary::symbol(const char* name) const {
  if (!handle) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

}  // namespace zt::platform
