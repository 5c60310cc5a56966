/*
 * Resolves the kernel's link to the running executable; a failed read gives an empty path, not an
 * exception.
 */
#include "platform/application_folder.h"

#include <system_error>

namespace zt::platform {

std::filesystem::path applicationFile() {
  std::error_code error;
  std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return executable;
}

}  // namespace zt::platform
