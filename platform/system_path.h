// Paths as the system reads them: only up to the first NUL byte, so a path holding one
// names some other file than its text says. Every platform call that takes a path from a
// request refuses such a path instead of acting on its first part.
#pragma once

#include <filesystem>
#include <string>

namespace zt::platform {

// True when the system would read `path` only in part.
inline bool holdsNul(const std::filesystem::path& path) { return path.native().find('\0') != std::string::npos; }

}  // namespace zt::platform
