/*
 * Supplies the Windows values of the platform constants: system label, file names and library
 * placement.
 */
#include "platform/platform_info.h"

namespace zt::platform {

const char* const kPlatformName = "win-x64";
const char* const kDuckDbLibraryName = "duckdb.dll";
const char* const kExecutableName = "Zentrel.exe";
const bool kLibrariesOnlyBesideExecutable = true;

}  // namespace zt::platform
