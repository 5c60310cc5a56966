/*
 * Identifies a file by the device and inode stat reports, links followed, and gives nothing when
 * the path cannot be examined.
 */
#include "platform/atomic_file_write.h"

#include <sys/stat.h>

#include "platform/system_path.h"

namespace zt::platform {

std::optional<FileIdentity> fileIdentity(const std::filesystem::path& path) {
  struct stat status {};
  if (holdsNul(path) || ::stat(path.c_str(), &status) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace zt::platform
