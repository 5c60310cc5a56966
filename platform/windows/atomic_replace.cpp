// Replacing on Windows: the temporary file is created new (CREATE_NEW never opens an
// existing entry or follows a link), filled through a C runtime descriptor, flushed with
// FlushFileBuffers, and put in place by ReplaceFileW when a file is there (it keeps the
// target's attributes and security) or by MoveFileExW with write-through otherwise.
#include "platform/atomic_replace.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <random>
#include <system_error>

#include "platform/file_descriptor.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/windows_handle.h"

namespace zt::platform {

namespace {

// For Win32 error codes. The code comes in as an argument, so the string building here cannot
// overwrite the thread's last error before it is used.
ReplaceOutcome failure(ReplaceFailure kind, std::string_view what, const std::filesystem::path& path, DWORD error) {
  std::string text = windowsErrorText(error);
  return {kind, std::string(what) + " " + path.string() + ": " + text, text};
}

// For errno values from the C runtime, which are numbered apart from Win32 codes: 5 is EIO here
// but ERROR_ACCESS_DENIED there, so the two helpers must not be swapped.
ReplaceOutcome errnoFailure(ReplaceFailure kind, std::string_view what, const std::filesystem::path& path, int error) {
  std::string text = std::error_code(error, std::generic_category()).message();
  return {kind, std::string(what) + " " + path.string() + ": " + text, text};
}

// ".<12 hex digits>.zt_tmp", hidden by its attribute as well as its leading dot.
std::wstring temporaryName() {
  static constexpr wchar_t kHex[] = L"0123456789abcdef";
  // Twelve digits of 16 values give 2^48 names, so a clash is unlikely; createTemporary draws a
  // new name if one happens.
  std::random_device source;
  std::wstring name = L".";
  for (int index = 0; index < 12; ++index) name += kHex[source() % 16];
  return name + toWide(kTemporarySuffix);
}

// Removes the temporary file on every path that does not end in the replacement.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  ~TemporaryFile() {
    // The path is empty when nothing was created or when the replacement has already taken the
    // file.
    if (!filePath.empty()) DeleteFileW(filePath.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const std::filesystem::path& path() const { return filePath; }
  void adopt(std::filesystem::path path) { filePath = std::move(path); }
  void release() { filePath.clear(); }

 private:
  std::filesystem::path filePath;
};

// Share mode 0 bars other opens while the handle lives, including those a rename or delete needs,
// so the handle must be closed before either.
WindowsHandle createNewFile(const std::filesystem::path& path, DWORD attributes) {
  return WindowsHandle(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr));
}

// Returns nothing on success, with handle open and temporary owning the path; otherwise returns
// the outcome to report.
std::optional<ReplaceOutcome> createTemporary(const std::filesystem::path& destination, const std::filesystem::path& folder,
                                              ReplaceOptions::TemporaryName naming, WindowsHandle& handle,
                                              TemporaryFile& temporary) {
  if (naming == ReplaceOptions::TemporaryName::HiddenRandom) {
    for (int attempt = 0; attempt < 16; ++attempt) {
      std::filesystem::path path = folder / temporaryName();
      handle = createNewFile(path, FILE_ATTRIBUTE_HIDDEN);
      if (handle.isOpen()) {
        // Adopted only after CREATE_NEW succeeded, so the destructor cannot delete a file that
        // someone else made under this name.
        temporary.adopt(std::move(path));
        return std::nullopt;
      }
      const DWORD error = GetLastError();
      // Only a name clash is worth another try; a missing folder or denied access would fail the
      // same way again.
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
        return failure(ReplaceFailure::Open, "Cannot create", path, error);
    }
    return ReplaceOutcome{ReplaceFailure::Open, "Cannot create a temporary file in " + folder.string(),
                          windowsErrorText(ERROR_FILE_EXISTS)};
  }
  // The fixed name is the destination plus the suffix, the same on each run, so a file left there
  // by an interrupted run has to be deleted first.
  std::filesystem::path path = destination;
  path += std::string(kTemporarySuffix);
  DWORD error = ERROR_FILE_EXISTS;
  // Another process can create the name again between the delete and the create, hence a few
  // rounds of both.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (!DeleteFileW(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
      return failure(ReplaceFailure::Open, "Cannot remove", path, GetLastError());
    handle = createNewFile(path, FILE_ATTRIBUTE_NORMAL);
    if (handle.isOpen()) {
      temporary.adopt(std::move(path));
      return std::nullopt;
    }
    error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  return failure(ReplaceFailure::Open, "Cannot create", path, error);
}

}  // namespace

// The target's content stays untouched until the final swap, so a failure while creating, filling,
// flushing or closing leaves the old file in place. The temporary file sits in the destination's
// folder, which lets the swap be a rename within one volume.
ReplaceOutcome replaceFile(const std::filesystem::path& target, const ReplaceOptions& options,
                           const ReplacementFill& fill) {
  // Windows links are rare and followed by the system when a file is opened; the name is
  // replaced as given.
  const std::filesystem::path& destination = target;
  std::filesystem::path folder = destination.parent_path();
  // A path ending in a separator has a folder but no file name.
  if (options.guardTarget && destination.filename().empty())
    return {ReplaceFailure::Refused, "No file name in " + destination.string(), ""};
  if (options.createMissingFolders && !folder.empty()) {
    // The error can be ignored: if the folder is still missing, creating the temporary file fails
    // and reports why.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
  }
  // A bare name such as "a.txt" has no parent path and means the current folder.
  if (folder.empty()) folder = ".";

  const DWORD existing = GetFileAttributesW(destination.c_str());
  const bool targetExists = existing != INVALID_FILE_ATTRIBUTES;
  // Worked out even without guardTarget, because it also decides below whether ReplaceFileW is
  // tried.
  const bool targetIsFile = targetExists && (existing & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
  if (options.guardTarget && targetExists) {
    if (!targetIsFile) return {ReplaceFailure::Refused, "Not a regular file: " + destination.string(), ""};
    if (existing & FILE_ATTRIBUTE_READONLY)
      return failure(ReplaceFailure::Refused, "Cannot write", destination, ERROR_ACCESS_DENIED);
  }

  WindowsHandle handle;
  TemporaryFile temporary;
  if (std::optional<ReplaceOutcome> failed = createTemporary(destination, folder, options.temporaryName, handle, temporary))
    return *failed;
  // On success the descriptor takes over the handle, so handle gives it up only after the check;
  // two owners would close it twice. Binary mode keeps "\n" from being written as "\r\n".
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle.get()), _O_WRONLY | _O_BINARY);
  if (descriptor < 0) return errnoFailure(ReplaceFailure::Open, "Cannot open", temporary.path(), errno);
  HANDLE file = handle.release();  // owned by the descriptor from here on
  // Declared after temporary and so destroyed before it: on an early return the file is closed
  // first, and only then can DeleteFileW remove it.
  FileDescriptor owner(descriptor);

  int error = 0;
  if (!fill(owner.get(), error)) return errnoFailure(ReplaceFailure::Write, "Cannot write", temporary.path(), error);
  // The data must reach the disk before the swap, or a crash could leave the target's name on
  // incomplete content. It also has to precede the close, which ends the handle.
  if (!FlushFileBuffers(file)) return failure(ReplaceFailure::Write, "Cannot flush", temporary.path(), GetLastError());
  // Closed explicitly, both to report an error and because the unshared handle would block the
  // swap.
  if (!owner.close()) return errnoFailure(ReplaceFailure::Write, "Cannot close", temporary.path(), errno);

  bool replaced = false;
  if (targetIsFile) {
    // Keeps the target's attributes, security and creation time; the temporary file's
    // hidden attribute is not carried over.
    replaced = ReplaceFileW(destination.c_str(), temporary.path().c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                            nullptr, nullptr) != 0;
  }
  // Reached when there was no regular file to replace, and also as a second try when ReplaceFileW
  // failed; the move does not carry over the old file's attributes.
  if (!replaced) {
    // A move keeps the temporary file's own attributes, so without this the target would end up
    // hidden.
    if (options.temporaryName == ReplaceOptions::TemporaryName::HiddenRandom)
      SetFileAttributesW(temporary.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!MoveFileExW(temporary.path().c_str(), destination.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return failure(ReplaceFailure::Rename, "Cannot replace", destination, GetLastError());
  }
  // The temporary name is no longer ours after the swap; the destructor must not delete whatever
  // may appear there next.
  temporary.release();
  return {};
}

std::optional<std::string> replaceFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
  // Capturing the view is enough, since replaceFile calls the fill before it returns. errno is
  // copied at once, before a later call can change it.
  ReplaceOutcome outcome = replaceFile(target, ReplaceOptions{}, [bytes](int descriptor, int& error) {
    if (writeAll(descriptor, bytes)) return true;
    error = errno;
    return false;
  });
  if (outcome.ok()) return std::nullopt;
  return std::move(outcome.message);
}

}  // namespace zt::platform
