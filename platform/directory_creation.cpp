/*
 * Creates the folder chain, then checks that the path really leads to a folder, so a missing error
 * alone is not success.
 */
#include "platform/directory_creation.h"

#include <system_error>

namespace zt::platform {

std::optional<std::string> createDirectories(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return error.message();
  if (!std::filesystem::is_directory(folder, error)) return std::make_error_code(std::errc::not_a_directory).message();
  return std::nullopt;
}

}  // namespace zt::platform
