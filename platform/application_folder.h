// Where the running program lives and where it was started from, for finding files that
// ship next to the executable. Plain functions; an empty path when the system cannot say.
#pragma once

#include <filesystem>

namespace zt::platform {

// The folder holding the running executable (/proc/self/exe without its last component).
std::filesystem::path applicationFolder();

// The process's current working folder.
std::filesystem::path workingFolder();

}  // namespace zt::platform
