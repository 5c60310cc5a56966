// The Recycle Bin through SHFileOperationW with FOF_ALLOWUNDO. The shell deletes for good
// what it cannot recycle (a drive without a Recycle Bin, an item too large for it), so a
// drive is first asked whether it has one, and the nuke warning stays on: the shell then
// asks the user instead of deleting silently.
#include "platform/trash.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "platform/windows/windows_file_stat.h"
#include "platform/windows/windows_handle.h"

namespace zt::platform {

namespace {

bool hasRecycleBin(const std::filesystem::path& item) {
  const std::filesystem::path root = item.root_path();
  SHQUERYRBINFO information{};
  information.cbSize = sizeof information;
  return SHQueryRecycleBinW(root.c_str(), &information) == S_OK;
}

}  // namespace

bool moveToTrash(const std::filesystem::path& item) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(item, error).make_preferred();
  if (error || !std::filesystem::exists(std::filesystem::symlink_status(absolute, error))) return false;
  if (!hasRecycleBin(absolute)) return false;
  // The list of names ends with an empty one: two null characters.
  std::wstring names = absolute.native();
  names.push_back(L'\0');
  names.push_back(L'\0');
  SHFILEOPSTRUCTW operation{};
  operation.wFunc = FO_DELETE;
  operation.pFrom = names.c_str();
  operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT | FOF_WANTNUKEWARNING;
  if (SHFileOperationW(&operation) != 0 || operation.fAnyOperationsAborted) return false;
  return !std::filesystem::exists(std::filesystem::symlink_status(absolute, error));
}

// The folder's handle keeps it where its final path says while the shell works on the entry.
bool moveToTrash(int folder, const std::string& name, const std::filesystem::path&) {
  const std::filesystem::path place = finalPathOf(handleOf(folder));
  if (place.empty() || name.empty() || name == "." || name == "..") return false;
  return moveToTrash(place / std::filesystem::path(name));
}

}  // namespace zt::platform
