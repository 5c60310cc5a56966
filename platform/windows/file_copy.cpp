/*
 * Opens a source file as a descriptor and pumps bytes from one descriptor to another in blocks of
 * 1 MiB. openForCopy reports failure through errno and a closed descriptor, copyAll through its
 * result and `error`, which is left untouched on success.
 */
#include "platform/file_copy.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <vector>

#include "platform/windows/wide_text.h"
#include "platform/windows/windows_handle.h"

namespace zt::platform {

FileDescriptor openForCopy(const std::filesystem::path& source) {
  WindowsHandle handle(CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!handle.isOpen()) {
    errno = errnoFromWindowsError(GetLastError());
    return FileDescriptor();
  }
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle.get()), _O_RDONLY | _O_BINARY);
  if (descriptor < 0) return FileDescriptor();  // _open_osfhandle sets errno
  // Released only once the descriptor owns the handle; before that, a failed return must still
  // close it here.
  handle.release();  // the descriptor closes it
  return FileDescriptor(descriptor);
}

// Copies from the current position of `from` to its end and closes neither descriptor.
bool copyAll(int from, int to, int& error) {
  std::vector<char> buffer(std::size_t{1} << 20);
  while (true) {
    const int got = _read(from, buffer.data(), static_cast<unsigned>(buffer.size()));
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    if (!writeAll(to, std::string_view(buffer.data(), static_cast<std::size_t>(got)))) {
      error = errno;
      return false;
    }
  }
}

}  // namespace zt::platform
