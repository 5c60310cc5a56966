#include "platform/directory_listing.h"

#include <fcntl.h>
#include <windows.h>

#include "platform/windows/wide_text.h"
#include "platform/windows/windows_file_stat.h"
#include "platform/windows/windows_handle.h"

namespace zt::platform {

namespace {

struct SearchCloser {
  HANDLE search;
  ~SearchCloser() { FindClose(search); }
};

}  // namespace

std::vector<DirectoryEntry> listDirectory(const std::filesystem::path& folder) {
  std::vector<DirectoryEntry> entries;
  std::wstring pattern = folder.native();
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW record{};
  // The basic information level leaves out the short 8.3 names, which are never shown.
  HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &record, FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) return entries;
  SearchCloser closer{search};
  do {
    const std::wstring_view name = record.cFileName;
    if (name == L"." || name == L"..") continue;
    DirectoryEntry entry;
    entry.name = toUtf8(name);
    const std::uint64_t size = (static_cast<std::uint64_t>(record.nFileSizeHigh) << 32) | record.nFileSizeLow;
    entry.ownStatus = fileStatOf(record.dwFileAttributes, size, record.ftLastWriteTime);
    entry.symbolicLink = entry.ownStatus.symbolicLink;
    if (!entry.symbolicLink) {
      entry.status = entry.ownStatus;
    } else {
      // A link's own record describes the link; its target is read through a handle.
      WindowsHandle target(openForAttributes((folder / std::filesystem::path(std::wstring(name))).c_str()));
      if (target.isOpen()) entry.status = fileStatOfHandle(target.get());
    }
    entries.push_back(std::move(entry));
  } while (FindNextFileW(search, &record));
  return entries;
}

// The folder is opened beneath the root and checked there, then listed by its final path
// while the handle keeps it in place.
std::vector<DirectoryEntry> listDirectoryBeneath(const RootFolder& root, std::string_view relative) {
  int error = 0;
  FileDescriptor folder = root.openBeneath(relative, O_RDONLY, LinkMode::Follow, error);
  if (!folder.isOpen()) return {};
  const std::filesystem::path place = finalPathOf(handleOf(folder.get()));
  if (place.empty()) return {};
  return listDirectory(place);
}

}  // namespace zt::platform
