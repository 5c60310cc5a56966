// Creates a folder together with every missing parent. Caller's thread. Returns the
// system's text for the error (for example "File exists") on failure, nothing on success;
// an existing folder is success.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace zt::platform {

std::optional<std::string> createDirectories(const std::filesystem::path& folder);

}  // namespace zt::platform
