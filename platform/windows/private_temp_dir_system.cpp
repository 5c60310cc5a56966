// The private folder on Windows: a random name under GetTempPathW with an access list for
// the current user alone. The lock is the lock file held open with no sharing but delete:
// another process can open it only once its owner has ended.
#include "platform/private_temp_dir.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <random>
#include <system_error>

#include "platform/windows/wide_text.h"
#include "platform/windows/windows_handle.h"

namespace zt::platform {

namespace {

// As many characters as mkdtemp's six, so both systems' folders have one name length.
std::wstring randomSuffix() {
  static constexpr wchar_t kDigits[] = L"0123456789abcdefghijklmnopqrstuvwxyz";
  std::random_device source;
  std::wstring suffix;
  for (std::size_t index = 3; index < kPrivateFolderNameLength; ++index) suffix += kDigits[source() % 36];
  return suffix;
}

// Made and opened under another name first and only then given the name a cleaner looks
// for, as on Linux; the rename needs the delete sharing the handle grants.
FileDescriptor lockFolder(const std::filesystem::path& folder) {
  const std::filesystem::path pending = folder / kUnnamedPrivateFolderLock;
  WindowsHandle lock(CreateFileW(pending.c_str(), GENERIC_READ, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_HIDDEN, nullptr));
  if (!lock.isOpen()) return FileDescriptor();
  if (!MoveFileW(pending.c_str(), (folder / kPrivateFolderLock).c_str())) {
    lock.close();
    DeleteFileW(pending.c_str());
    return FileDescriptor();
  }
  return descriptorOwning(std::move(lock));
}

// Full control for the current user alone, not inherited from the temporary folder, so no
// other local user can read the scratch files or plant files in the folder.
class OwnerOnlySecurity {
 public:
  OwnerOnlySecurity() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return;
    DWORD needed = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &needed);
    std::string buffer(needed, '\0');
    if (needed > 0 && GetTokenInformation(token, TokenUser, buffer.data(), needed, &needed)) {
      wchar_t* sidText = nullptr;
      if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sidText)) {
        // D:P protects the list from inheritance; OICI passes it on to what the folder holds.
        const std::wstring descriptor = L"D:P(A;OICI;FA;;;" + std::wstring(sidText) + L")";
        LocalFree(sidText);
        ConvertStringSecurityDescriptorToSecurityDescriptorW(descriptor.c_str(), SDDL_REVISION_1, &security, nullptr);
      }
    }
    CloseHandle(token);
  }
  ~OwnerOnlySecurity() {
    if (security != nullptr) LocalFree(security);
  }
  OwnerOnlySecurity(const OwnerOnlySecurity&) = delete;
  OwnerOnlySecurity& operator=(const OwnerOnlySecurity&) = delete;

  PSECURITY_DESCRIPTOR get() const { return security; }

 private:
  PSECURITY_DESCRIPTOR security = nullptr;
};

}  // namespace

// GetTempPathW (TMP, TEMP, USERPROFILE, the Windows folder), or the current folder when
// the system names none.
std::filesystem::path temporaryBase() {
  wchar_t buffer[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
  if (length > 0 && length <= MAX_PATH) return std::filesystem::path(std::wstring(buffer, length));
  std::error_code error;
  std::filesystem::path base = std::filesystem::current_path(error);
  return error ? std::filesystem::path(".") : base;
}

std::filesystem::path PrivateTempDir::create(std::string& error) {
  const std::filesystem::path base = temporaryBase();
  OwnerOnlySecurity security;
  if (security.get() == nullptr) {
    error = "Cannot create private temporary folder under " + base.string() + ": " + windowsErrorText(GetLastError());
    return {};
  }
  SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), security.get(), FALSE};
  DWORD lastError = ERROR_ALREADY_EXISTS;
  // CreateDirectoryW fails on an existing name, so a folder planted under a guessed name is
  // never taken over.
  for (int attempt = 0; attempt < 16 && lastError == ERROR_ALREADY_EXISTS; ++attempt) {
    std::filesystem::path candidate = base / (L"zt_" + randomSuffix());
    if (CreateDirectoryW(candidate.c_str(), &attributes)) {
      folder = std::move(candidate);
      lock = lockFolder(folder);  // without the lock the folder still serves; a cleaner just passes it by
      return folder;
    }
    lastError = GetLastError();
  }
  error = "Cannot create private temporary folder under " + base.string() + ": " + windowsErrorText(lastError);
  return {};
}

// GetTempPathW reads TMP first and SQLite asks GetTempPathW; TEMP is set alike for
// programs that read it.
bool useTemporaryDirectory(const std::filesystem::path& folder, std::string& error) {
  if (SetEnvironmentVariableW(L"TMP", folder.c_str()) && SetEnvironmentVariableW(L"TEMP", folder.c_str()) &&
      _wputenv_s(L"TMP", folder.c_str()) == 0 && _wputenv_s(L"TEMP", folder.c_str()) == 0)
    return true;
  error = "Cannot use " + folder.string() + " for temporary files: " + windowsErrorText(GetLastError());
  return false;
}

}  // namespace zt::platform
