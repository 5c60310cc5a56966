// The few system services the tests need, the same on every platform: a fresh scratch
// folder, the environment, file times, named pipes and running a shell command. Test code
// only; any thread, but the environment is shared by the whole process. Where a platform
// lacks a service the call says so (false, exit code -1), and the test skips that case.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <system_error>

namespace zt::testing {

// A new folder "<prefix><random digits>" under the system temporary folder; empty when
// none could be created.
inline std::filesystem::path createScratchFolder(const std::string& prefix) {
  std::random_device random;
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  for (int attempt = 0; attempt < 16 && !error; ++attempt) {
    std::filesystem::path candidate = base / (prefix + std::to_string(random()) + std::to_string(random()));
    if (std::filesystem::create_directory(candidate, error)) return candidate;
  }
  return {};
}

// The environment variable that names the system temporary folder ("TMPDIR", "TMP").
extern const char* const kTemporaryFolderVariable;
// A device that a folder holds as a file, for outputs that must refuse it ("/dev/full");
// null where devices are not files in folders (Windows).
extern const char* const kDeviceFile;
// A library of the system itself that exports "cos" ("libm.so.6", "msvcrt.dll").
extern const char* const kSystemMathLibrary;

// Puts `source` at `target`: a symbolic link where the system makes one for this process,
// else a copy (Windows allows links only to privileged users).
inline void linkOrCopy(const std::filesystem::path& source, const std::filesystem::path& target) {
  std::error_code error;
  std::filesystem::create_symlink(source, target, error);
  if (error) std::filesystem::copy_file(source, target);
}

// Sets the variable to `value`, or removes it when there is none.
void setEnvironment(const char* name, const std::optional<std::string>& value);

// Sets a file's last-write time to `seconds` since 1970 (negative: before) plus
// `nanoseconds`, as precisely as the file system keeps it; false on failure.
bool setLastWriteTime(const std::filesystem::path& path, long long seconds, long nanoseconds = 0);
// The last-write time in milliseconds since 1970 as the system reports it, of a link itself
// when `ofLink` is set; 0 when it cannot be read.
std::int64_t lastWriteMilliseconds(const std::filesystem::path& path, bool ofLink = false);

// False where permission bits do not stop this process: for root, and on Windows, which
// has no mode bits (std::filesystem::permissions only sets the read-only attribute).
bool filePermissionsApply();

// True when no user but this one may open the folder or what it holds: mode 0700 on Linux,
// on Windows a protected access list that allows this user alone.
bool onlyThisUserMayEnter(const std::filesystem::path& folder);

// The system's own words for a path whose folder does not exist, as failures quote them.
std::string missingFolderReason();

// Makes a named pipe (FIFO) at `path`; false where folders cannot hold one (Windows).
bool makeNamedPipe(const std::filesystem::path& path);

// Caps the size of the files this process writes while it lives, so that a write fails
// part-way as on a full disk (RLIMIT_FSIZE, SIGXFSZ ignored). Inactive where the system has
// no such cap (Windows): the test then skips.
class FileSizeCap {
 public:
  explicit FileSizeCap(std::uint64_t bytes);
  ~FileSizeCap();
  FileSizeCap(const FileSizeCap&) = delete;
  FileSizeCap& operator=(const FileSizeCap&) = delete;
  bool active() const { return isActive; }

 private:
  bool isActive = false;
  std::uint64_t previousLimit = 0;
  void (*previousHandler)(int) = nullptr;
};

// Sends SIGINT or SIGTERM to this process as a user would: kill() on POSIX systems; on
// Windows the console's Ctrl+C or Ctrl+Break, through a console of the process's own (made
// when it has none, so no other process gets the event). False where that cannot be done.
bool interruptThisProcess(int signal);

struct CommandResult {
  int exitCode = -1;   // -1 when the command could not be run or did not exit normally
  std::string output;  // standard output and standard error together
};
// Runs a command line through the system's shell (/bin/sh; cmd on Windows).
CommandResult runCommand(const std::string& command);

}  // namespace zt::testing
