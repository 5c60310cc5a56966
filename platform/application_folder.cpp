/*
 * Derives folders from the executable's path and the process state, with an empty path for
 * failure.
 */
#include "platform/application_folder.h"

#include <system_error>

namespace zt::platform {

std::filesystem::path applicationFolder() { return applicationFile().parent_path(); }

std::filesystem::path workingFolder() {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::current_path(error);
  if (error) return {};
  return folder;
}

std::filesystem::path installedFilesFolder(const std::filesystem::path& applicationFolder) {
  if (applicationFolder.empty()) return {};
  // Works on the text alone: /usr/bin/../lib/zentrel becomes /usr/lib/zentrel without consulting
  // the disk.
  return (applicationFolder / ".." / "lib" / "zentrel").lexically_normal();
}

}  // namespace zt::platform
