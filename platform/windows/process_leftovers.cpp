// Leftovers on Windows: a record holds the file's volume serial number and file index (what
// device and inode are on Linux) and its path, or its path alone until the file exists; a private folder's process has ended once
// its lock file can be opened without sharing (its owner holds it open while it runs).
// Another user's folders cannot be opened at all: their access lists name that user alone.
#include "platform/process_leftovers.h"

#include <windows.h>

#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <system_error>

#include "platform/leftover_record_system.h"
#include "platform/leftover_record_text.h"
#include "platform/private_temp_dir.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/windows_handle.h"

namespace zt::platform {

namespace {

constexpr const wchar_t* kRecordsFolder = L"pending";

// The private folder that holds this process's records, made on first use and removed at
// exit. Guarded by its own mutex: records are made from any thread.
struct RecordFolder {
  std::mutex mutex;
  PrivateTempDir folder;  // guarded by mutex

  std::filesystem::path records() {
    std::lock_guard<std::mutex> lock(mutex);
    std::string error;
    std::filesystem::path made = folder.ensure(error);
    if (made.empty()) return {};
    std::filesystem::path records = made / kRecordsFolder;
    if (!CreateDirectoryW(records.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return {};
    return records;
  }
};

RecordFolder& recordFolder() {
  static RecordFolder folder;
  return folder;
}

std::wstring randomName() {
  static constexpr wchar_t kHex[] = L"0123456789abcdef";
  std::random_device source;
  std::wstring name;
  for (int index = 0; index < 16; ++index) name += kHex[source() % 16];
  return name;
}

// What a leftover record says of a file (the identity numbers), and its size; none for a
// folder or a link.
std::optional<FoundLeftover> inspect(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(file, &information) ||
      (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
    return std::nullopt;
  auto wide = [](DWORD high, DWORD low) { return (static_cast<unsigned long long>(high) << 32) | low; };
  return FoundLeftover{information.dwVolumeSerialNumber, wide(information.nFileIndexHigh, information.nFileIndexLow),
                       wide(information.nFileSizeHigh, information.nFileSizeLow)};
}

std::string readWhole(HANDLE file) {
  std::string text;
  char buffer[4096];
  DWORD count = 0;
  while (ReadFile(file, buffer, sizeof buffer, &count, nullptr) && count > 0) text.append(buffer, count);
  return text;
}

// The recorded path is UTF-8. The file is opened without following a link and removed
// through that handle, so it is the recorded file.
void removeRecordedFile(const std::filesystem::path& recordPath) {
  WindowsHandle record(CreateFileW(recordPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!record.isOpen()) return;
  const std::optional<LeftoverRecordText> recorded = parseLeftoverRecord(readWhole(record.get()));
  if (!recorded) return;
  const std::wstring path = toWide(recorded->path);
  WindowsHandle file(CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.isOpen()) return;
  const std::optional<FoundLeftover> found = inspect(file.get());
  if (!found || !isRecordedLeftover(*recorded, *found)) return;
  FILE_DISPOSITION_INFO disposition{TRUE};
  SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition, sizeof disposition);
}

void removeRecordedFiles(const std::filesystem::path& folder) {
  WIN32_FIND_DATAW found{};
  const std::filesystem::path records = folder / kRecordsFolder;
  HANDLE search = FindFirstFileW((records / L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    // A leading dot: a record still being written.
    if (found.cFileName[0] == L'.' || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    removeRecordedFile(records / found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

enum class LockState { Held, Free, Missing };

LockState lockState(const std::filesystem::path& lockPath) {
  WindowsHandle lock(CreateFileW(lockPath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (lock.isOpen()) return LockState::Free;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? LockState::Missing : LockState::Held;
}

}  // namespace

namespace leftovers {

std::filesystem::path newRecordPath() {
  std::filesystem::path records = recordFolder().records();
  return records.empty() ? records : records / randomName();
}

bool identityOf(int descriptor, unsigned long long& volume, unsigned long long& index) {
  const std::optional<FoundLeftover> found = inspect(handleOf(descriptor));
  if (!found) return false;
  volume = found->volume;
  index = found->index;
  return true;
}

bool placeRecord(const std::filesystem::path& record, const std::string& text) {
  const std::filesystem::path written = record.parent_path() / (L"." + randomName());
  WindowsHandle file(CreateFileW(written.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.isOpen()) return false;
  DWORD count = 0;
  const bool complete =
      WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &count, nullptr) && count == text.size();
  if (!file.close() || !complete || !MoveFileExW(written.c_str(), record.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileW(written.c_str());
    return false;
  }
  return true;
}

void removeRecord(const std::filesystem::path& record) noexcept { DeleteFileW(record.c_str()); }

}  // namespace leftovers

int removeLeftoversOfDeadProcesses() {
  const std::filesystem::path base = temporaryBase();
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((base / L"zt_*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  int removed = 0;
  do {
    // A folder only, never a link or junction planted under such a name.
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
      continue;
    const std::filesystem::path folder = base / found.cFileName;
    LockState state = lockState(folder / kPrivateFolderLock);
    if (state == LockState::Missing) {
      // A process killed while making its folder leaves it empty or with the lock not yet
      // named; a folder of exactly our name's shape in that state holds nothing to lose.
      if (std::wstring_view(found.cFileName).size() != kPrivateFolderNameLength) continue;
      state = lockState(folder / kUnnamedPrivateFolderLock);
      if (state == LockState::Missing) {
        // Removes it only while it is empty; a live maker then makes another (ensure()).
        if (RemoveDirectoryW(folder.c_str())) ++removed;
        continue;
      }
    }
    if (state == LockState::Held) continue;
    removeRecordedFiles(folder);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    ++removed;
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return removed;
}

}  // namespace zt::platform
