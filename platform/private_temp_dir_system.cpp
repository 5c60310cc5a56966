// The system calls of PrivateTempDir on POSIX systems: mkdtemp, an flock lock, TMPDIR.
#include "platform/private_temp_dir.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

namespace zt::platform {

namespace {

// Locks the new folder. The lock file is made and locked under another name first and
// only then given the name a cleaner looks for, so no cleaner can ever take the lock of a
// live folder in the moment between its creation and its locking.
FileDescriptor lockFolder(const std::filesystem::path& folder) {
  const std::filesystem::path pending = folder / kUnnamedPrivateFolderLock;
  FileDescriptor lock(::open(pending.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!lock.isOpen()) return lock;
  if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0 ||
      ::rename(pending.c_str(), (folder / kPrivateFolderLock).c_str()) != 0) {
    ::unlink(pending.c_str());
    return FileDescriptor();
  }
  return lock;
}

}  // namespace

std::filesystem::path temporaryBase() {
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error || base.empty()) base = std::filesystem::current_path(error);
  if (error) base = ".";
  return base;
}

std::filesystem::path PrivateTempDir::create(std::string& error) {
  // A cleaner may take a folder still empty in the moment before its lock exists: then
  // another one is made.
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::string pattern = (temporaryBase() / "zt_XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkdtemp picks an unused name and creates the folder with mode 0700 in one step.
    if (::mkdtemp(buffer.data()) == nullptr) {
      error = "Cannot create private temporary folder under " + temporaryBase().string() + ": " +
              std::strerror(errno);
      return {};
    }
    folder = std::filesystem::path(buffer.data());
    lock = lockFolder(folder);
    std::error_code statusError;
    if (lock.isOpen() || std::filesystem::is_directory(std::filesystem::symlink_status(folder, statusError)))
      return folder;  // without the lock the folder still serves; only a cleaner will not know it
  }
  error = "Cannot create private temporary folder under " + temporaryBase().string() + ": it was removed at once";
  folder.clear();
  return {};
}

bool useTemporaryDirectory(const std::filesystem::path& folder, std::string& error) {
  if (setenv("TMPDIR", folder.c_str(), 1) == 0) return true;
  error = "Cannot use " + folder.string() + " for temporary files: " + std::strerror(errno);
  return false;
}

}  // namespace zt::platform
