// Owns one Windows kernel handle (a file, a mapping) and closes it exactly once. Move-only;
// a default or moved-from object holds INVALID_HANDLE_VALUE. Included by the Windows
// sources of platform/ only.
#pragma once

#include <windows.h>

#include <utility>

namespace zt::platform {

class WindowsHandle {
 public:
  WindowsHandle() = default;
  // Takes INVALID_HANDLE_VALUE and null (the two failure values of the API) as "no handle".
  explicit WindowsHandle(HANDLE handle) : handle(handle == nullptr ? INVALID_HANDLE_VALUE : handle) {}
  ~WindowsHandle() { close(); }
  WindowsHandle(WindowsHandle&& other) noexcept : handle(std::exchange(other.handle, INVALID_HANDLE_VALUE)) {}
  WindowsHandle& operator=(WindowsHandle&& other) noexcept {
    if (this != &other) {
      close();
      handle = std::exchange(other.handle, INVALID_HANDLE_VALUE);
    }
    return *this;
  }
  WindowsHandle(const WindowsHandle&) = delete;
  WindowsHandle& operator=(const WindowsHandle&) = delete;

  bool isOpen() const { return handle != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle; }
  // Gives up ownership (for a call that takes the handle over, such as _open_osfhandle).
  HANDLE release() { return std::exchange(handle, INVALID_HANDLE_VALUE); }
  // Closes now; false when CloseHandle failed.
  bool close() {
    if (handle == INVALID_HANDLE_VALUE) return true;
    return CloseHandle(std::exchange(handle, INVALID_HANDLE_VALUE)) != 0;
  }

 private:
  HANDLE handle = INVALID_HANDLE_VALUE;
};

}  // namespace zt::platform
