// Facts about the platform this build runs on. Each platform's own platform_info.cpp
// defines them; they are constants, safe to read from any thread at any time.
#pragma once

namespace zt::platform {

// The "platform" member of getAppInfo ("linux-x64", "win-x64").
extern const char* const kPlatformName;
// The file name of the DuckDB runtime library ("libduckdb.so", "duckdb.dll").
extern const char* const kDuckDbLibraryName;
// This program's file as messages to the user name it ("zentrel", "Zentrel.exe").
extern const char* const kExecutableName;
// Whether libraries that ship with the program are looked for beside the executable alone.
// On Windows any user may make the other places (the working folder, C:\third_party), so a
// library planted there would run with the program's rights.
extern const bool kLibrariesOnlyBesideExecutable;

}  // namespace zt::platform
