// Replacing on Windows: the temporary file is created new (CREATE_NEW never opens an
// existing entry or follows a link) in the folder as held open, filled through a C runtime
// descriptor, flushed with FlushFileBuffers, and put in place by ReplaceFileW when a file is
// there (it keeps the target's attributes and security) or by MoveFileExW with
// write-through otherwise.
#include "platform/atomic_replace.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <random>
#include <system_error>

#include "platform/file_descriptor.h"
#include "platform/system_path.h"
#include "platform/windows/windows_file_stat.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/windows_handle.h"

namespace zt::platform {

namespace {

ReplaceOutcome failure(ReplaceFailure kind, std::string_view what, const std::filesystem::path& path, DWORD error) {
  std::string text = windowsErrorText(error);
  return {kind, std::string(what) + " " + path.string() + ": " + text, text};
}

ReplaceOutcome errnoFailure(ReplaceFailure kind, std::string_view what, const std::filesystem::path& path, int error) {
  std::string text = std::error_code(error, std::generic_category()).message();
  return {kind, std::string(what) + " " + path.string() + ": " + text, text};
}

// ".<12 hex digits>.zt_tmp", hidden by its attribute as well as its leading dot.
std::wstring temporaryName() {
  static constexpr wchar_t kHex[] = L"0123456789abcdef";
  std::random_device source;
  std::wstring name = L".";
  for (int index = 0; index < 12; ++index) name += kHex[source() % 16];
  return name + toWide(kTemporarySuffix);
}

// Shared for reading and writing, so a library can open the temporary file by its name.
WindowsHandle createNewFile(const std::filesystem::path& path, DWORD attributes) {
  return WindowsHandle(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, CREATE_NEW, attributes, nullptr));
}

// Creates the temporary file new in `folder`; on success `name` is its name there. Each
// name is recorded in `record` before its file is created; the caller completes the record
// with the file before writing to it, so no moment leaves an unrecorded file behind.
std::optional<ReplaceOutcome> createTemporary(const std::filesystem::path& folder, const std::filesystem::path& shownFolder,
                                              const std::wstring& destinationName, ReplaceOptions::TemporaryName naming,
                                              WindowsHandle& handle, std::wstring& name, LeftoverRecord& record) {
  if (naming == ReplaceOptions::TemporaryName::HiddenRandom) {
    for (int attempt = 0; attempt < 16; ++attempt) {
      std::wstring candidate = temporaryName();
      record = LeftoverRecord::ahead(folder / candidate);
      handle = createNewFile(folder / candidate, FILE_ATTRIBUTE_HIDDEN);
      if (handle.isOpen()) {
        name = std::move(candidate);
        return std::nullopt;
      }
      const DWORD error = GetLastError();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
        return failure(ReplaceFailure::Open, "Cannot create", shownFolder / candidate, error);
    }
    return ReplaceOutcome{ReplaceFailure::Open, "Cannot create a temporary file in " + shownFolder.string(),
                          windowsErrorText(ERROR_FILE_EXISTS)};
  }
  const std::wstring candidate = destinationName + toWide(kTemporarySuffix);
  record = LeftoverRecord::ahead(folder / candidate);
  DWORD error = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (!DeleteFileW((folder / candidate).c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
      return failure(ReplaceFailure::Open, "Cannot remove", shownFolder / candidate, GetLastError());
    handle = createNewFile(folder / candidate, FILE_ATTRIBUTE_NORMAL);
    if (handle.isOpen()) {
      name = candidate;
      return std::nullopt;
    }
    error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  return failure(ReplaceFailure::Open, "Cannot create", shownFolder / candidate, error);
}

// Where the open folder is now; its handle keeps it there.
std::filesystem::path placeOf(const FileDescriptor& folder, const std::filesystem::path& shown) {
  std::filesystem::path place = finalPathOf(handleOf(folder.get()));
  return place.empty() ? shown : place;
}

}  // namespace

void PendingReplacement::discard() noexcept {
  file = FileDescriptor();
  // The file goes before its record, so a crash in between leaves a record of nothing.
  if (!temporaryName.empty() && folder.isOpen())
    DeleteFileW((placeOf(folder, folderPath) / toWide(temporaryName)).c_str());
  temporaryName.clear();
  record.dismiss();
}

// Windows links are rare and followed by the system when a file is opened; the name is
// replaced as given.
PendingReplacement PendingReplacement::begin(const std::filesystem::path& target, const ReplaceOptions& options,
                                             ReplaceOutcome& outcome) {
  if (holdsNul(target)) {
    outcome = {ReplaceFailure::Refused, "Path holds a NUL byte: " + target.string(), "path holds a NUL byte"};
    return PendingReplacement();
  }
  std::filesystem::path folderPath = target.parent_path();
  const std::string name = target.filename().string();
  if (name.empty() || name == "." || name == "..") {
    outcome = {ReplaceFailure::Refused, "No file name in " + target.string(), ""};
    return PendingReplacement();
  }
  if (options.createMissingFolders && !folderPath.empty()) {
    std::error_code ignored;
    std::filesystem::create_directories(folderPath, ignored);
  }
  if (folderPath.empty()) folderPath = ".";
  // Held without delete sharing, so the folder stays where it is until the rename.
  FileDescriptor folder = descriptorOwning(WindowsHandle(CreateFileW(
      folderPath.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)));
  if (!folder.isOpen()) {
    // A missing folder is missing as a part of the target's path: worded as the system
    // words a file whose folder is missing, not as a missing file.
    const DWORD error = GetLastError();
    outcome = failure(ReplaceFailure::Open, "Cannot open folder", folderPath,
                      error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error);
    return PendingReplacement();
  }
  return beginIn(std::move(folder), folderPath, name, options, outcome);
}

PendingReplacement PendingReplacement::beginIn(FileDescriptor folder, const std::filesystem::path& folderPath,
                                               const std::string& name, const ReplaceOptions& options,
                                               ReplaceOutcome& outcome) {
  PendingReplacement pending;
  const std::filesystem::path destination = folderPath / name;
  if (name.empty() || name == "." || name == "..") {
    outcome = {ReplaceFailure::Refused, "No file name in " + destination.string(), ""};
    return pending;
  }
  const std::filesystem::path place = placeOf(folder, folderPath);
  const std::wstring wideName = toWide(name);
  const DWORD existing = GetFileAttributesW((place / wideName).c_str());
  const bool targetExists = existing != INVALID_FILE_ATTRIBUTES;
  const bool targetIsFile = targetExists && (existing & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
  if (options.guardTarget && targetExists) {
    if (!targetIsFile) {
      outcome = {ReplaceFailure::Refused, "Not a regular file: " + destination.string(), "not a regular file"};
      return pending;
    }
    // Renaming needs only the folder's permission, so a read-only file is refused here.
    if (existing & FILE_ATTRIBUTE_READONLY) {
      outcome = failure(ReplaceFailure::Refused, "Cannot write", destination, ERROR_ACCESS_DENIED);
      return pending;
    }
  }
  WindowsHandle handle;
  std::wstring temporary;
  LeftoverRecord record;
  if (std::optional<ReplaceOutcome> failed =
          createTemporary(place, folderPath, wideName, options.temporaryName, handle, temporary, record)) {
    outcome = *failed;
    return pending;
  }
  const std::filesystem::path temporaryPlace = place / temporary;
  FileDescriptor file = descriptorOwning(std::move(handle));
  if (!file.isOpen()) {
    DeleteFileW(temporaryPlace.c_str());
    outcome = errnoFailure(ReplaceFailure::Open, "Cannot open", folderPath / temporary, EMFILE);
    return pending;
  }
  record.identify(file.get());
  pending.folder = std::move(folder);
  pending.folderPath = folderPath;
  pending.destinationName = name;
  pending.temporaryName = toUtf8(temporary);
  pending.record = std::move(record);
  pending.file = std::move(file);
  outcome = {};
  return pending;
}

ReplaceOutcome PendingReplacement::commit() {
  if (!file.isOpen()) return {ReplaceFailure::Write, "Nothing to commit", ""};
  if (!FlushFileBuffers(handleOf(file.get())))
    return failure(ReplaceFailure::Write, "Cannot flush", temporaryPath(), GetLastError());
  if (!file.close()) return errnoFailure(ReplaceFailure::Write, "Cannot close", temporaryPath(), errno);
  const std::filesystem::path place = placeOf(folder, folderPath);
  const std::filesystem::path from = place / toWide(temporaryName);
  const std::filesystem::path to = place / toWide(destinationName);
  const DWORD existing = GetFileAttributesW(to.c_str());
  bool replaced = false;
  if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    // Keeps the target's attributes, security and creation time; the temporary file's
    // hidden attribute is not carried over.
    replaced = ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0;
  }
  if (!replaced) {
    SetFileAttributesW(from.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return failure(ReplaceFailure::Rename, "Cannot replace", destination(), GetLastError());
  }
  temporaryName.clear();
  record.dismiss();
  return {};
}

}  // namespace zt::platform
