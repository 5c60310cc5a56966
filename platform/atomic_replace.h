// Creates or replaces a file so that it holds either its old content or the complete new
// one, never a truncated mix: the bytes go to a new temporary file in the same folder
// (created exclusively, never through a link), reach the disk, and are renamed over the
// target, which keeps its permission bits; a target the user may not write is refused.
// Caller's thread; failures are error texts, and after a failure the old file is
// untouched and the temporary file is gone.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zt::platform {

std::optional<std::string> replaceFileAtomically(const std::filesystem::path& target, std::string_view bytes);

}  // namespace zt::platform
