// Owns one Windows kernel handle (a file, a mapping) and closes it exactly once. Move-only;
// a default or moved-from object holds INVALID_HANDLE_VALUE. Included by the Windows
// sources of platform/ only, which also hand handles to C runtime descriptors through it.
#pragma once

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <utility>

#include "platform/file_descriptor.h"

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

// The descriptor the interfaces of platform/ pass around, taking `handle` over (binary
// mode); not open when the C runtime has no descriptor left, the handle then closed.
inline FileDescriptor descriptorOwning(WindowsHandle handle) {
  if (!handle.isOpen()) return FileDescriptor();
  const int descriptor = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle.get()), _O_BINARY);
  if (descriptor < 0) return FileDescriptor();
  handle.release();
  return FileDescriptor(descriptor);
}

// The handle behind a descriptor (still owned by it); INVALID_HANDLE_VALUE for none.
inline HANDLE handleOf(int descriptor) { return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)); }

}  // namespace zt::platform
