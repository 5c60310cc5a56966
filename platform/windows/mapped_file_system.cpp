// The system calls of MappedFile on Windows: the file is opened with CreateFileW and
// handed to a C runtime descriptor, and mapped with CreateFileMappingW and MapViewOfFile.
#include "platform/mapped_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/windows/windows_handle.h"

namespace zt::platform {

std::optional<std::string> MappedFile::open(const std::filesystem::path& path) {
  reset();
  // Others may go on reading, writing, renaming or deleting the file, as on Linux.
  WindowsHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.isOpen()) return "Cannot open file: " + path.string();
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0) return "Cannot read file size: " + path.string();
  // The descriptor owns the handle from here on; closing it closes the handle.
  const int opened = _open_osfhandle(reinterpret_cast<intptr_t>(file.get()), _O_RDONLY | _O_BINARY);
  if (opened < 0) return "Cannot open file: " + path.string();
  file.release();
  descriptor = opened;
  fileSize = static_cast<std::size_t>(size.QuadPart);
  return std::nullopt;
}

std::optional<std::string> MappedFile::map(const std::filesystem::path& path) {
  if (descriptor < 0 || fileSize == 0) return "mmap failed: " + path.string();
  HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  // The view keeps the mapping object alive, so its handle is closed at once.
  WindowsHandle mapping(CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr));
  if (!mapping.isOpen()) return "mmap failed: " + path.string();
  void* address = MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0);
  if (address == nullptr) return "mmap failed: " + path.string();
  view = static_cast<const char*>(address);
  return std::nullopt;
}

void MappedFile::reset() {
  if (view != nullptr) UnmapViewOfFile(view);
  if (descriptor >= 0) _close(descriptor);
  view = nullptr;
  descriptor = -1;
  fileSize = 0;
}

}  // namespace zt::platform
