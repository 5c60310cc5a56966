// The root folder on Windows. Every path is opened by the system from the root's own place
// (links and junctions followed as it does), and then the handle obtained is asked where it
// really is (GetFinalPathNameByHandleW): anything not beneath the root's own final path is
// closed again and refused with EXDEV, so a racing swap gets an error, never an escape.
// Folders are held open without delete sharing, which keeps them, and every folder above
// them, from being renamed or removed while an entry is located in them.
#include "platform/root_folder.h"

#include <fcntl.h>
#include <windows.h>

#include <cerrno>
#include <vector>

#include "platform/path_resolution.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/windows_file_stat.h"
#include "platform/windows/windows_handle.h"

namespace zt::platform {

namespace {

// Splits at "/" (and "\", the other separator here) and drops empty and "." components.
std::vector<std::wstring> componentsOf(std::string_view path) {
  std::vector<std::wstring> components;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") components.push_back(toWide(part));
    start = end + 1;
  }
  return components;
}

bool isBeneath(const std::filesystem::path& inner, const std::filesystem::path& root) {
  return !inner.empty() && isSameOrInside(inner, root);
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kShareButDelete = FILE_SHARE_READ | FILE_SHARE_WRITE;


// Opens `relative` beneath the folder whose final path is `real`, asking for `access`
// (read access falls back to attributes alone where a folder refuses it).
WindowsHandle openChecked(const std::filesystem::path& real, std::string_view relative, DWORD access, LinkMode last,
                          int& error) {
  const std::vector<std::wstring> components = componentsOf(relative);
  if (components.empty()) {
    error = EINVAL;
    return WindowsHandle();
  }
  std::filesystem::path full = real;
  for (const std::wstring& component : components) {
    if (component == L"..") {
      error = EXDEV;
      return WindowsHandle();
    }
    full /= component;
  }
  const DWORD options = FILE_FLAG_BACKUP_SEMANTICS | (last == LinkMode::NoFollow ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  WindowsHandle handle(CreateFileW(full.c_str(), access, kShareAll, nullptr, OPEN_EXISTING, options, nullptr));
  if (!handle.isOpen() && access != FILE_READ_ATTRIBUTES && GetLastError() == ERROR_ACCESS_DENIED)
    handle = WindowsHandle(CreateFileW(full.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, options, nullptr));
  if (!handle.isOpen()) {
    error = errnoFromWindowsError(GetLastError());
    return WindowsHandle();
  }
  if (!isBeneath(finalPathOf(handle.get()), real)) {
    error = EXDEV;
    return WindowsHandle();
  }
  return handle;
}

}  // namespace

// The system resolves every path here; there is no second way to force.
void forceComponentWalk(bool) {}

RootFolder RootFolder::open(const std::filesystem::path& path, int& error) {
  RootFolder root;
  WindowsHandle handle(CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, kShareButDelete, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle.isOpen()) {
    error = errnoFromWindowsError(GetLastError());
    return root;
  }
  if (!fileStatOfHandle(handle.get()).directory) {
    error = ENOTDIR;
    return root;
  }
  root.real = finalPathOf(handle.get());
  if (root.real.empty()) {
    error = errnoFromWindowsError(GetLastError());
    return root;
  }
  root.descriptor = descriptorOwning(std::move(handle));
  if (!root.descriptor.isOpen()) error = EMFILE;
  return root;
}

// Only the access mode of `flags` counts here: every open may reach a folder, and links are
// chosen by `last`.
FileDescriptor RootFolder::openBeneath(std::string_view relative, int flags, LinkMode last, int& error) const {
  const bool reads = (flags & (O_WRONLY | O_RDWR)) == 0;
  WindowsHandle handle = openChecked(real, relative, reads ? GENERIC_READ | FILE_READ_ATTRIBUTES : FILE_READ_ATTRIBUTES,
                                     last, error);
  if (!handle.isOpen()) return FileDescriptor();
  FileDescriptor opened = descriptorOwning(std::move(handle));
  if (!opened.isOpen()) error = EMFILE;
  return opened;
}

std::optional<RootFolder::Entry> RootFolder::locate(std::string_view relative, LinkMode last, bool createFolders,
                                                    int& error) const {
  std::vector<std::wstring> components = componentsOf(relative);
  if (components.empty()) {
    error = EINVAL;
    return std::nullopt;
  }
  for (const std::wstring& component : components) {
    if (component == L"..") {
      error = EXDEV;
      return std::nullopt;
    }
  }
  // Each folder on the way is opened and checked before the next is made in it.
  WindowsHandle folder(CreateFileW(real.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, kShareButDelete, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  std::filesystem::path folderPath = real;
  for (std::size_t index = 0; folder.isOpen() && index + 1 < components.size(); ++index) {
    const std::filesystem::path next = folderPath / components[index];
    if (createFolders && !CreateDirectoryW(next.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) break;
    folder = WindowsHandle(CreateFileW(next.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, kShareButDelete,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!folder.isOpen()) break;
    folderPath = finalPathOf(folder.get());
    if (!isBeneath(folderPath, real)) {
      error = EXDEV;
      return std::nullopt;
    }
  }
  if (!folder.isOpen()) {
    error = errnoFromWindowsError(GetLastError());
    return std::nullopt;
  }
  std::wstring name = components.back();
  if (last == LinkMode::Follow) {
    // A link at the name is replaced by where it leads, which must lie beneath too; a link
    // to nothing cannot be followed here.
    const std::filesystem::path entryPath = folderPath / name;
    const DWORD attributes = GetFileAttributesW(entryPath.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      WindowsHandle target(openForAttributes(entryPath.c_str()));
      if (!target.isOpen()) {
        error = ENOENT;
        return std::nullopt;
      }
      const std::filesystem::path targetPath = finalPathOf(target.get());
      if (!isBeneath(targetPath, real) || targetPath == real) {
        error = EXDEV;
        return std::nullopt;
      }
      folder = WindowsHandle(CreateFileW(targetPath.parent_path().c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                         kShareButDelete, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
      if (!folder.isOpen() || !isBeneath(finalPathOf(folder.get()), real)) {
        error = folder.isOpen() ? EXDEV : errnoFromWindowsError(GetLastError());
        return std::nullopt;
      }
      name = targetPath.filename().native();
    }
  }
  FileDescriptor held = descriptorOwning(std::move(folder));
  if (!held.isOpen()) {
    error = EMFILE;
    return std::nullopt;
  }
  return Entry{std::move(held), toUtf8(name)};
}

FileStat RootFolder::statBeneath(std::string_view relative, LinkMode last) const {
  int error = 0;
  WindowsHandle opened = openChecked(real, relative, FILE_READ_ATTRIBUTES, last, error);
  if (!opened.isOpen()) return FileStat{};
  FileStat status = fileStatOfHandle(opened.get());
  if (last == LinkMode::NoFollow) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (GetFileInformationByHandleEx(opened.get(), FileAttributeTagInfo, &tag, sizeof tag) &&
        (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
      status.symbolicLink = true;
  }
  return status;
}

bool RootFolder::makeFolders(std::string_view relative, int& error) const {
  std::optional<Entry> entry = locate(relative, LinkMode::Follow, true, error);
  if (!entry) return false;
  const std::filesystem::path folder = finalPathOf(handleOf(entry->folder.get())) / toWide(entry->name);
  if (CreateDirectoryW(folder.c_str(), nullptr)) return true;
  if (GetLastError() != ERROR_ALREADY_EXISTS) {
    error = errnoFromWindowsError(GetLastError());
    return false;
  }
  if (statBeneath(relative, LinkMode::Follow).directory) return true;
  error = ENOTDIR;
  return false;
}

}  // namespace zt::platform
