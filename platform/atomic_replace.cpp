#include "platform/atomic_replace.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_descriptor.h"

namespace zt::platform {

namespace {

std::string systemError(std::string_view what, const std::filesystem::path& path) {
  return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

// ".<12 hex digits>.zt_tmp": short, so even a target whose name is near the length limit
// gets a temporary name that fits; hidden, so file managers do not flash it.
std::string temporaryName() {
  unsigned char random[6] = {};
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    auto fallback = static_cast<unsigned long long>(::getpid()) ^ static_cast<unsigned long long>(::time(nullptr));
    std::memcpy(random, &fallback, sizeof random);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name = ".";
  for (unsigned char byte : random) {
    name += kHex[byte >> 4];
    name += kHex[byte & 0xF];
  }
  return name + ".zt_tmp";
}

// Removes the temporary file on every path that does not end in the rename.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::filesystem::path path) : filePath(std::move(path)) {}
  ~TemporaryFile() {
    if (!filePath.empty()) ::unlink(filePath.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const std::filesystem::path& path() const { return filePath; }
  void release() { filePath.clear(); }

 private:
  std::filesystem::path filePath;
};

}  // namespace

std::optional<std::string> replaceFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  if (target.filename().empty()) return "No file name in " + target.string();

  struct stat existing {};
  bool targetExists = ::stat(target.c_str(), &existing) == 0;
  if (targetExists && !S_ISREG(existing.st_mode)) return "Not a regular file: " + target.string();
  // Renaming needs only a writable folder; a file the user may not write stays protected.
  if (targetExists && ::access(target.c_str(), W_OK) != 0) return systemError("Cannot write", target);

  FileDescriptor descriptor;
  std::filesystem::path temporaryPath;
  for (int attempt = 0; attempt < 16 && !descriptor.isOpen(); ++attempt) {
    temporaryPath = folder / temporaryName();
    descriptor = FileDescriptor(
        ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!descriptor.isOpen() && errno != EEXIST) return systemError("Cannot create", temporaryPath);
  }
  if (!descriptor.isOpen()) return "Cannot create a temporary file in " + folder.string();
  TemporaryFile temporary(temporaryPath);

  if (targetExists) {
    // Owner first: changing it clears set-id bits, which the mode then restores. Only a
    // privileged process may give a file away, so a refusal here is expected and harmless.
    if ((existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) &&
        ::fchown(descriptor.get(), existing.st_uid, existing.st_gid) != 0) {
      // keeps the writer as owner
    }
    if (::fchmod(descriptor.get(), existing.st_mode & 07777) != 0) return systemError("Cannot set mode of", temporaryPath);
  }
  if (!writeAll(descriptor.get(), bytes)) return systemError("Cannot write", temporaryPath);
  if (::fsync(descriptor.get()) != 0) return systemError("Cannot flush", temporaryPath);
  if (!descriptor.close()) return systemError("Cannot close", temporaryPath);
  if (::rename(temporaryPath.c_str(), target.c_str()) != 0) return systemError("Cannot replace", target);
  temporary.release();

  // Makes the rename itself durable. The new content is already in place, so a folder
  // that cannot be synced (some file systems refuse) does not turn success into failure.
  FileDescriptor folderDescriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folderDescriptor.isOpen()) ::fsync(folderDescriptor.get());
  return std::nullopt;
}

}  // namespace zt::platform
