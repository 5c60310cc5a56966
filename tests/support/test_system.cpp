/*
 * Serves the tests through POSIX calls, with Linux names for the full device and the math library.
 * The free functions keep no state of their own, but the environment, the file size limit and the
 * signal handlers belong to the whole process. FileSizeCap saves the limit and the handler and
 * puts both back in its destructor, so caps that overlap must end in reverse order.
 */
#include "tests/support/test_system.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace zt::testing {

const char* const kTemporaryFolderVariable = "TMPDIR";
const char* const kDeviceFile = "/dev/full";
const char* const kSystemMathLibrary = "libm.so.6";

void setEnvironment(const char* name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name, value->c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}

bool setLastWriteTime(const std::filesystem::path& path, long long seconds, long nanoseconds) {
  const timespec times[2] = {{static_cast<time_t>(seconds), nanoseconds}, {static_cast<time_t>(seconds), nanoseconds}};
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

std::int64_t lastWriteMilliseconds(const std::filesystem::path& path, bool ofLink) {
  struct stat status {};
  if ((ofLink ? ::lstat(path.c_str(), &status) : ::stat(path.c_str(), &status)) != 0) return 0;
  // Nanoseconds count forward even before 1970: 1.5 seconds before it is stored as -2 s and
  // 500000000 ns, which gives -2000 + 500 = -1500.
  return static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
}

bool filePermissionsApply() { return ::geteuid() != 0; }

bool onlyThisUserMayEnter(const std::filesystem::path& folder) {
  std::error_code error;
  // The mask keeps the set-id and sticky bits too, so mode 01700 is refused just as 0750 is.
  const auto permissions = std::filesystem::status(folder, error).permissions() & std::filesystem::perms::all;
  return !error && permissions == std::filesystem::perms::owner_all;
}

std::string missingFolderReason() { return std::strerror(ENOENT); }

bool makeNamedPipe(const std::filesystem::path& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

FileSizeCap::FileSizeCap(std::uint64_t bytes) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return;
  previousLimit = limit.rlim_cur;
  previousHandler = std::signal(SIGXFSZ, SIG_IGN);  // a failed write, not a killed process
  // Lowers the soft limit alone. The hard limit stays as read, which lets the destructor raise the
  // soft one again without privileges.
  limit.rlim_cur = bytes;
  isActive = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeCap::~FileSizeCap() {
  if (!isActive) return;
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = previousLimit;
  ::setrlimit(RLIMIT_FSIZE, &limit);
  // Comes after the limit is back, so no write under the cap can meet the old handler.
  std::signal(SIGXFSZ, previousHandler);
}

bool interruptThisProcess(int signal) { return ::kill(::getpid(), signal) == 0; }

CommandResult runCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  std::size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, count);
  const int status = ::pclose(pipe);
  // A shell that runs "exit 3" gives 3; one ended by a signal has no exit code and gives -1.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace zt::testing
