/*
 * Supplies the Linux x64 values of the constants that describe the platform.
 */
#include "platform/platform_info.h"

namespace zt::platform {

const char* const kPlatformName = "linux-x64";
const char* const kDuckDbLibraryName = "libduckdb.so";
const char* const kExecutableName = "zentrel";
const bool kLibrariesOnlyBesideExecutable = false;

}  // namespace zt::platform
