/*
 * Finds the program's own location and the per-user folders from /proc, the environment and the
 * password database. The XDG queries share one fallback helper, and a failed lookup gives an empty
 * path instead of an exception.
 */
#include "host/app_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace zt::app {

namespace stdfs = std::filesystem;

stdfs::path executablePath() {
  std::error_code error;
  stdfs::path path = stdfs::read_symlink("/proc/self/exe", error);
  return error ? stdfs::path() : path;
}

stdfs::path executableFolder() {
  stdfs::path path = executablePath();
  if (path.empty()) {
    std::error_code error;
    return stdfs::current_path(error);
  }
  return path.parent_path();
}

SearchFolders searchFolders() {
  std::error_code error;
  return SearchFolders{executableFolder(), stdfs::current_path(error)};
}

namespace {

// An absolute $variable, else the home folder + `belowHome`; empty when neither is known.
stdfs::path xdgFolder(const char* variable, const stdfs::path& belowHome) {
  const char* value = std::getenv(variable);
  // The XDG specification has relative values ignored, so the first character must be a slash.
  if (value != nullptr && value[0] == '/') return stdfs::path(value);
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') {
    // Serves a process started without HOME. The entry is static storage that a later getpwuid may
    // overwrite, so its folder goes straight into a path below.
    const passwd* entry = getpwuid(getuid());
    home = entry != nullptr ? entry->pw_dir : nullptr;
  }
  if (home == nullptr || home[0] == '\0') return {};
  return stdfs::path(home) / belowHome;
}

}  // namespace

stdfs::path userDataFolder() { return xdgFolder("XDG_DATA_HOME", stdfs::path(".local") / "share"); }

stdfs::path userConfigFolder() { return xdgFolder("XDG_CONFIG_HOME", ".config"); }

stdfs::path webViewDataFolder() {
  stdfs::path dataFolder = userDataFolder();
  if (dataFolder.empty()) return {};
  stdfs::path folder = dataFolder / "Zentrel" / "WebKit";
  std::error_code error;
  stdfs::create_directories(folder, error);
  return folder;
}

}  // namespace zt::app
