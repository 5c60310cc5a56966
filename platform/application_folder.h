// Where the running program lives and where it was started from, for finding files that
// ship next to the executable. Plain functions; an empty path when the system cannot say.
#pragma once

#include <filesystem>

namespace zt::platform {

// The running executable's full path (/proc/self/exe, GetModuleFileNameW).
std::filesystem::path applicationFile();

// The folder holding the running executable.
std::filesystem::path applicationFolder();

// The process's current working folder.
std::filesystem::path workingFolder();

// Where an installed program keeps the files it ships besides the executable (its pages,
// libduckdb.so): "../lib/zentrel" from the executable's folder, so /usr/bin/zentrel uses
// /usr/lib/zentrel. Empty for an empty folder.
std::filesystem::path installedFilesFolder(const std::filesystem::path& applicationFolder);

}  // namespace zt::platform
