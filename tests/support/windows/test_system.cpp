/*
 * Serves the tests through the Win32 API and the C runtime. File times pass through FILETIME:
 * fileTimeOf converts on the way in and lastWriteMilliseconds on the way out, both from the same
 * 1970 constant. Services without a counterpart here give a fixed answer, such as a named pipe
 * that is never made or a size cap that stays inactive. The first call of interruptThisProcess has
 * a lasting effect, as it detaches the process from the console it had.
 */
#include "tests/support/test_system.h"

#include <stdlib.h>
#include <windows.h>
#include <aclapi.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "platform/windows/wide_text.h"

namespace zt::testing {

const char* const kTemporaryFolderVariable = "TMP";
const char* const kDeviceFile = nullptr;
const char* const kSystemMathLibrary = "msvcrt.dll";

namespace {

constexpr long long kIntervalsFrom1601To1970 = 116444736000000000;

FILETIME fileTimeOf(long long seconds, long nanoseconds) {
  // FILETIME counts steps of 100 ns, so 1 s and 250 ns add 10000000 + 2 steps and the last 50 ns
  // are dropped.
  const long long intervals = kIntervalsFrom1601To1970 + seconds * 10000000 + nanoseconds / 100;
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(intervals);
  time.dwHighDateTime = static_cast<DWORD>(static_cast<unsigned long long>(intervals) >> 32);
  return time;
}

}  // namespace

// _putenv_s with an empty value removes the variable.
void setEnvironment(const char* name, const std::optional<std::string>& value) {
  _putenv_s(name, value ? value->c_str() : "");
}

bool setLastWriteTime(const std::filesystem::path& path, long long seconds, long nanoseconds) {
  // Backup semantics let the call open a folder as well as a file. The right to write attributes
  // is enough for SetFileTime, and full sharing lets the open succeed beside other handles that
  // read or write the file.
  HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const FILETIME time = fileTimeOf(seconds, nanoseconds);
  // The null leaves the creation time alone; last access and last write both get the new time.
  const bool set = SetFileTime(file, nullptr, &time, &time) != 0;
  CloseHandle(file);
  return set;
}

std::int64_t lastWriteMilliseconds(const std::filesystem::path& path, bool) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  const long long intervals = static_cast<long long>(
      (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime);
  return intervals < kIntervalsFrom1601To1970 ? 0 : (intervals - kIntervalsFrom1601To1970) / 10000;
}

bool filePermissionsApply() { return false; }

bool onlyThisUserMayEnter(const std::filesystem::path& folder) {
  PACL list = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &list, nullptr,
                            &descriptor) != ERROR_SUCCESS)
    return false;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  // A null list would grant access to everyone, so it counts as not private. The protected flag
  // keeps the parent folder's entries from being inherited.
  bool privateToUser = list != nullptr && GetSecurityDescriptorControl(descriptor, &control, &revision) &&
                       (control & SE_DACL_PROTECTED) != 0 && list->AceCount == 1;
  if (privateToUser) {
    void* entry = nullptr;
    HANDLE token = nullptr;
    DWORD needed = 0;
    std::string user(256, '\0');
    // The order matters: the entry's type is checked before it is read as an allow entry, and the
    // token is opened before it is queried. The first step that fails makes the answer false.
    privateToUser = GetAce(list, 0, &entry) && static_cast<ACE_HEADER*>(entry)->AceType == ACCESS_ALLOWED_ACE_TYPE &&
                    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) &&
                    GetTokenInformation(token, TokenUser, user.data(), static_cast<DWORD>(user.size()), &needed) &&
                    EqualSid(&static_cast<ACCESS_ALLOWED_ACE*>(entry)->SidStart,
                             reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid);
    if (token != nullptr) CloseHandle(token);
  }
  // The list points into the descriptor, so this must follow the last use of its entries.
  LocalFree(descriptor);
  return privateToUser;
}

std::string missingFolderReason() { return platform::windowsErrorText(ERROR_PATH_NOT_FOUND); }

bool makeNamedPipe(const std::filesystem::path&) { return false; }

FileSizeCap::FileSizeCap(std::uint64_t) {}

FileSizeCap::~FileSizeCap() = default;

bool interruptThisProcess(int signal) {
  // A console of this process alone: the event goes to every process attached to it.
  static const bool ownConsole = [] {
    // AllocConsole fails while the process still has a console, so the old one goes first. The
    // static runs this once, and later calls reuse the result.
    FreeConsole();
    return AllocConsole() != 0;
  }();
  if (!ownConsole) return false;
  return GenerateConsoleCtrlEvent(signal == SIGINT ? CTRL_C_EVENT : CTRL_BREAK_EVENT, 0) != 0;
}

CommandResult runCommand(const std::string& command) {
  CommandResult result;
  // Binary mode keeps the command's "\r\n" line ends as they were written.
  FILE* pipe = _popen((command + " 2>&1").c_str(), "rb");
  if (!pipe) return result;
  char buffer[4096];
  std::size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, count);
  result.exitCode = _pclose(pipe);
  return result;
}

}  // namespace zt::testing
