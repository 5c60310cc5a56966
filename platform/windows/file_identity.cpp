#include "platform/atomic_file_write.h"

#include <windows.h>

#include "platform/windows/windows_file_stat.h"
#include "platform/windows/windows_handle.h"

namespace zt::platform {

// The volume's serial number and the file's index identify it as device and inode do.
std::optional<FileIdentity> fileIdentity(const std::filesystem::path& path) {
  WindowsHandle file(openForAttributes(path.c_str()));
  if (!file.isOpen()) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(file.get(), &information)) return std::nullopt;
  return FileIdentity{information.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

}  // namespace zt::platform
