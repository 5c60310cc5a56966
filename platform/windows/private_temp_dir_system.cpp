// Creating the private folder on Windows: a random name under GetTempPathW with an access
// list for the current user alone.
#include "platform/private_temp_dir.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <random>
#include <system_error>

#include "platform/windows/wide_text.h"

namespace zt::platform {

namespace {

// GetTempPathW, or the current folder when the system names none.
std::filesystem::path temporaryBase() {
  wchar_t buffer[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
  if (length > 0 && length <= MAX_PATH) return std::filesystem::path(std::wstring(buffer, length));
  std::error_code error;
  std::filesystem::path base = std::filesystem::current_path(error);
  return error ? std::filesystem::path(".") : base;
}

std::wstring randomSuffix() {
  static constexpr wchar_t kDigits[] = L"0123456789abcdefghijklmnopqrstuvwxyz";
  std::random_device source;
  std::wstring suffix;
  for (int index = 0; index < 12; ++index) suffix += kDigits[source() % 36];
  return suffix;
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

std::filesystem::path PrivateTempDir::ensure(std::string& error) {
  if (!folder.empty()) {
    std::error_code statusError;
    if (std::filesystem::is_directory(std::filesystem::symlink_status(folder, statusError))) return folder;
    folder.clear();  // removed behind our back: make a fresh one
  }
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
      return folder;
    }
    lastError = GetLastError();
  }
  error = "Cannot create private temporary folder under " + base.string() + ": " + windowsErrorText(lastError);
  return {};
}

}  // namespace zt::platform
