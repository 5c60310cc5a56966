/*
 * Finds the window library on disk, loads it and passes control to its entry. Candidates are tried
 * in order and the first that yields the entry symbol runs the session, whose exit code is
 * returned as it is. A candidate that is not on disk is skipped silently, so an empty list of load
 * errors at the end means that none was found.
 */
#include "host/window_library.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "host/app_folders.h"
#include "platform/application_folder.h"
#include "platform/dynamic_library.h"

namespace zt::app {

namespace {

std::vector<std::filesystem::path> windowLibraryCandidates(const std::filesystem::path& executableFolder) {
  if (executableFolder.empty()) return {};
  // build/bin holds both; the package puts the library in /usr/lib/zentrel.
  return {executableFolder / kWindowLibraryName, platform::installedFilesFolder(executableFolder) / kWindowLibraryName};
}

}  // namespace

int runWindowSession(int& argc, char**& argv, const LaunchOptions& options, std::string& error) {
  std::string loadErrors;
  for (const std::filesystem::path& candidate : windowLibraryCandidates(executableFolder())) {
    std::error_code missing;
    if (!std::filesystem::exists(candidate, missing)) continue;
    std::string loadError;
    platform::DynamicLibrary library = platform::DynamicLibrary::open(candidate.string(), &loadError);
    auto entry = reinterpret_cast<WindowEntry>(library.symbol(kWindowEntrySymbol));
    if (entry == nullptr) {
      // An empty loadError is taken to mean that the file opened but lacks the symbol.
      loadErrors += "\n  " + (loadError.empty() ? candidate.string() + " has no " + kWindowEntrySymbol : loadError);
      continue;
    }
    // Called before the entry runs, so it holds however the session ends.
    library.keepLoaded();
    return entry(&argc, &argv, &options);
  }
  error = loadErrors.empty() ? std::string("the desktop window is not available in this build (no ") + kWindowLibraryName +
                                   " beside zentrel); use zentrel diff or --stdio"
                             : "the desktop window library cannot be loaded:" + loadErrors;
  return 1;
}

}  // namespace zt::app
