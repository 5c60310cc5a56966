/*
 * Turns what the system reports about a file, by path, handle or descriptor, into a FileStat.
 * Paths that follow links are opened first and then examined as handles; unfollowed ones are read
 * from their attributes alone. Both routes meet in fileStatOf, which sets the type, size and time.
 * A failed query gives a default FileStat rather than an error.
 */
#include "platform/file_stat.h"

#include <sys/stat.h>

#include "platform/windows/windows_file_stat.h"
#include "platform/windows/windows_handle.h"

namespace zt::platform {

namespace {

constexpr std::int64_t kIntervalsFrom1601To1970 = 116444736000000000;
constexpr std::int64_t kIntervalsPerMillisecond = 10000;

}  // namespace

// FILETIME counts 100-nanosecond intervals from 1601, so 116444736000010000 gives 1 millisecond.
// Times before 1970, an unset zero among them, give 0.
std::int64_t millisecondsSince1970(const FILETIME& time) {
  const std::int64_t intervals =
      static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  if (intervals < kIntervalsFrom1601To1970) return 0;
  return (intervals - kIntervalsFrom1601To1970) / kIntervalsPerMillisecond;
}

// `symbolicLink` is set beside the type, not instead of it: a link to a folder is also
// `directory`. Folders report size 0.
FileStat fileStatOf(DWORD attributes, std::uint64_t size, const FILETIME& lastWrite) {
  FileStat result;
  result.exists = true;
  result.directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  result.regular = !result.directory && (attributes & FILE_ATTRIBUTE_DEVICE) == 0;
  result.symbolicLink = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  result.size = result.directory ? 0 : size;
  result.mtimeMilliseconds = millisecondsSince1970(lastWrite);
  return result;
}

FileStat fileStatOfHandle(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(file, &information)) return FileStat{};
  const std::uint64_t size = (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
  FileStat result = fileStatOf(information.dwFileAttributes, size, information.ftLastWriteTime);
  result.symbolicLink = false;  // the handle is the link's target
  // Pipes and consoles also open as handles, and their attributes alone would not rule them out as
  // regular files.
  if (GetFileType(file) != FILE_TYPE_DISK) result.regular = false;
  return result;
}

HANDLE openForAttributes(const wchar_t* path) {
  // Backup semantics lets CreateFileW open a folder; no access right beyond attributes is
  // asked for, so files that others hold open are examined too.
  return CreateFileW(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

FileStat fromStat(const struct ::stat& status) {
  FileStat result;
  result.exists = true;
  result.directory = (status.st_mode & S_IFMT) == S_IFDIR;
  result.regular = (status.st_mode & S_IFMT) == S_IFREG;
  result.size = status.st_size < 0 ? 0 : static_cast<std::uint64_t>(status.st_size);
  // Whole seconds only, so these times always end in 000, unlike those made from a FILETIME.
  result.mtimeMilliseconds = status.st_mtime < 0 ? 0 : static_cast<std::int64_t>(status.st_mtime) * 1000;
  return result;
}

FileStat statPath(const std::filesystem::path& path, LinkMode mode) {
  if (mode == LinkMode::NoFollow) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return FileStat{};
    const std::uint64_t size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return fileStatOf(data.dwFileAttributes, size, data.ftLastWriteTime);
  }
  WindowsHandle file(openForAttributes(path.c_str()));
  if (!file.isOpen()) return FileStat{};
  return fileStatOfHandle(file.get());
}

FileStat statDescriptor(int descriptor) {
  HANDLE file = handleOf(descriptor);
  if (file == INVALID_HANDLE_VALUE) return FileStat{};
  return fileStatOfHandle(file);
}

// Links are not followed, so one whose target is gone still exists. A NUL is refused because the
// system would read the path only up to it.
bool entryExists(std::string_view path) {
  if (path.empty() || path.find('\0') != std::string_view::npos) return false;
  return statPath(std::filesystem::path(path), LinkMode::NoFollow).exists;
}

std::filesystem::path finalPathOf(HANDLE file) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFinalPathNameByHandleW(file, buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
    if (length == 0) return {};
    if (length < buffer.size()) {
      buffer.resize(length);
      break;
    }
    // When the buffer is too small, the length returned includes the terminator; on success it
    // does not. A 300-character result first returns 301, the buffer grows to 302, and the second
    // call returns 300.
    buffer.resize(length + 1);
  }
  constexpr std::wstring_view kUncPrefix = L"\\\\?\\UNC\\";
  constexpr std::wstring_view kLocalPrefix = L"\\\\?\\";
  // Tested first, since the local prefix matches these paths too: `\\?\UNC\server\share` becomes
  // `\\server\share`, and `\\?\C:\a` becomes `C:\a`.
  if (buffer.starts_with(kUncPrefix)) return std::filesystem::path(L"\\\\" + buffer.substr(kUncPrefix.size()));
  if (buffer.starts_with(kLocalPrefix)) return std::filesystem::path(buffer.substr(kLocalPrefix.size()));
  return std::filesystem::path(buffer);
}

}  // namespace zt::platform
