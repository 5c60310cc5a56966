/*
 * Answers where the program and its per-user data live on Windows. An unknown executable path
 * falls back to the working folder, while an unknown data folder is passed on as an empty path.
 */
#include "host/app_folders.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <system_error>

#include "platform/application_folder.h"

namespace zt::app {

namespace stdfs = std::filesystem;

stdfs::path executablePath() { return platform::applicationFile(); }

stdfs::path executableFolder() {
  stdfs::path path = executablePath();
  if (path.empty()) return platform::workingFolder();
  return path.parent_path();
}

SearchFolders searchFolders() { return SearchFolders{executableFolder(), platform::workingFolder()}; }

// The local application data folder (SHGetKnownFolderPath), where per-user program data
// belongs on Windows.
stdfs::path userDataFolder() {
  wchar_t* folder = nullptr;
  stdfs::path result;
  if (SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder) == S_OK && folder != nullptr) result = folder;
  // The buffer has to be freed by the caller even when the lookup fails; null is accepted.
  CoTaskMemFree(folder);
  return result;
}

stdfs::path webViewDataFolder() {
  stdfs::path dataFolder = userDataFolder();
  if (dataFolder.empty()) return {};
  stdfs::path folder = dataFolder / "Zentrel" / "WebView2";
  std::error_code error;
  // With an error_code this does not throw, and the path is returned even if creating it failed.
  stdfs::create_directories(folder, error);
  return folder;
}

}  // namespace zt::app
