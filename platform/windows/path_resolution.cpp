/*
 * Finds where a path really lies, even when its last parts do not exist yet, and tells whether one
 * path equals or lies under another. resolveSymbolicLinks walks up until something opens, asks the
 * system for its final path and puts the missing names back. isSameOrInside compares text alone,
 * so links must be resolved beforehand for its answer to hold on disk.
 */
#include "platform/path_resolution.h"

#include <windows.h>

#include <string>
#include <system_error>
#include <vector>

#include "platform/windows/windows_file_stat.h"
#include "platform/windows/windows_handle.h"

namespace zt::platform {

namespace {

bool isSeparator(wchar_t character) { return character == L'\\' || character == L'/'; }

// Case-insensitive as the file system compares names.
bool sameText(std::wstring_view left, std::wstring_view right) {
  return CompareStringOrdinal(left.data(), static_cast<int>(left.size()), right.data(), static_cast<int>(right.size()),
                              TRUE) == CSTR_EQUAL;
}

}  // namespace

std::optional<std::filesystem::path> resolveSymbolicLinks(const std::filesystem::path& path, LinkMode lastComponent) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) return std::nullopt;
  absolute = absolute.lexically_normal();
  std::filesystem::path kept;  // the part after the existing folder, or the link kept itself
  if (lastComponent == LinkMode::NoFollow && absolute.has_filename()) {
    kept = absolute.filename();
    absolute = absolute.parent_path();
  }
  // The longest existing start of the path is resolved by the system; the rest is kept as
  // written.
  std::vector<std::filesystem::path> missing;
  std::filesystem::path existing = absolute;
  for (;;) {
    WindowsHandle handle(openForAttributes(existing.c_str()));
    if (handle.isOpen()) {
      std::filesystem::path result = finalPathOf(handle.get());
      if (result.empty()) return std::nullopt;
      // Names were collected from the end upward, so they go back in reverse: if only C:\a exists,
      // C:\a\b\c collects c, then b, and gives the final path of C:\a plus b\c.
      for (auto part = missing.rbegin(); part != missing.rend(); ++part) result /= *part;
      if (!kept.empty()) result /= kept;
      return result;
    }
    const DWORD reason = GetLastError();
    // Only a missing entry moves the walk up; after any other failure, such as denied access, a
    // link there could go unresolved.
    if (reason != ERROR_FILE_NOT_FOUND && reason != ERROR_PATH_NOT_FOUND) return std::nullopt;
    if (!existing.has_relative_path()) return absolute / kept;  // not even the drive exists
    missing.push_back(existing.filename());
    existing = existing.parent_path();
  }
}

bool isSameOrInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  const std::wstring& pathText = path.native();
  std::wstring_view folderText = folder.native();
  while (folderText.size() > 1 && isSeparator(folderText.back()) && folderText[folderText.size() - 2] != L':')
    folderText.remove_suffix(1);
  if (pathText.size() < folderText.size() || !sameText(std::wstring_view(pathText).substr(0, folderText.size()), folderText))
    return false;
  // The match must end at a separator, so C:\data2 is not inside C:\data.
  return pathText.size() == folderText.size() || isSeparator(folderText.back()) || isSeparator(pathText[folderText.size()]);
}

}  // namespace zt::platform
