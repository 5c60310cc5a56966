// Where an access to a path would really land: every symbolic link of the existing part is
// followed as the kernel follows it, "." and ".." are applied, and the part that does not
// exist yet is kept as written. Lets the file bridge check a path against its roots before
// touching it. Plain calls on the caller's thread; failures are an empty result.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/file_stat.h"

namespace zt::platform {

// The absolute, link-free form of `path` (relative paths start at the working folder).
// With LinkMode::NoFollow a link in the last component is kept itself, as rename and
// unlink treat it. Empty when links nest too deeply (a loop) or cannot be read.
std::optional<std::filesystem::path> resolveSymbolicLinks(const std::filesystem::path& path,
                                                          LinkMode lastComponent = LinkMode::Follow);

// True when `path` is `folder` or lies below it; both must already be resolved.
bool isSameOrInside(const std::filesystem::path& path, const std::filesystem::path& folder);

}  // namespace zt::platform
