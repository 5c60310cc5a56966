#include "platform/atomic_replace.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include "platform/file_descriptor.h"

namespace zt::platform {

namespace {

std::string systemText(int error) { return std::error_code(error, std::generic_category()).message(); }

ReplaceOutcome failure(ReplaceFailure kind, std::string_view what, const std::filesystem::path& path, int error) {
  std::string text = systemText(error);
  return {kind, std::string(what) + " " + path.string() + ": " + text, text};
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
  return name + std::string(kTemporarySuffix);
}

// Where a write to `target` must land: the file a chain of symbolic links leads to.
// Not resolveSymbolicLinks: that one makes the path absolute and fails on a loop, where a
// save has always gone on with the path as far as it was followed.
std::filesystem::path resolveLinks(const std::filesystem::path& target) {
  std::filesystem::path current = target;
  for (int hop = 0; hop < 40; ++hop) {
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(current, error))) return current;
    const std::filesystem::path next = std::filesystem::read_symlink(current, error);
    if (error) return current;
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  return current;
}

// Removes the temporary file on every path that does not end in the rename.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  ~TemporaryFile() {
    if (!filePath.empty()) ::unlink(filePath.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const std::filesystem::path& path() const { return filePath; }
  void adopt(std::filesystem::path path) { filePath = std::move(path); }
  void release() { filePath.clear(); }

 private:
  std::filesystem::path filePath;
};

// Creates the temporary file with O_EXCL|O_NOFOLLOW, so the file opened is always a new one
// of ours; on success `temporary` owns its name.
std::optional<ReplaceOutcome> createTemporary(const std::filesystem::path& destination, const std::filesystem::path& folder,
                                              ReplaceOptions::TemporaryName naming, mode_t mode,
                                              FileDescriptor& descriptor, TemporaryFile& temporary) {
  constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  if (naming == ReplaceOptions::TemporaryName::HiddenRandom) {
    for (int attempt = 0; attempt < 16; ++attempt) {
      std::filesystem::path path = folder / temporaryName();
      descriptor = FileDescriptor(::open(path.c_str(), kFlags, mode));
      if (descriptor.isOpen()) {
        temporary.adopt(std::move(path));
        return std::nullopt;
      }
      if (errno != EEXIST) return failure(ReplaceFailure::Open, "Cannot create", path, errno);
    }
    return ReplaceOutcome{ReplaceFailure::Open, "Cannot create a temporary file in " + folder.string(), systemText(EEXIST)};
  }
  std::filesystem::path path = destination;
  path += std::string(kTemporarySuffix);
  int error = EEXIST;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return failure(ReplaceFailure::Open, "Cannot remove", path, errno);
    descriptor = FileDescriptor(::open(path.c_str(), kFlags, mode));
    if (descriptor.isOpen()) {
      temporary.adopt(std::move(path));
      return std::nullopt;
    }
    error = errno;
    if (error != EEXIST) break;
  }
  return failure(ReplaceFailure::Open, "Cannot create", path, error);
}

}  // namespace

ReplaceOutcome replaceFile(const std::filesystem::path& target, const ReplaceOptions& options,
                           const ReplacementFill& fill) {
  const std::filesystem::path destination =
      options.linkAtTarget == ReplaceOptions::LinkAtTarget::Followed ? resolveLinks(target) : target;
  std::filesystem::path folder = destination.parent_path();
  if (options.guardTarget && destination.filename().empty())
    return {ReplaceFailure::Refused, "No file name in " + destination.string(), ""};
  if (options.createMissingFolders && !folder.empty()) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
  }
  if (folder.empty()) folder = ".";

  // The guard judges the file a link leads to; otherwise only a regular file at the name
  // itself lends its mode, and anything else there is replaced by a file of default mode.
  struct stat existing {};
  const bool targetExists =
      (options.guardTarget ? ::stat(destination.c_str(), &existing) : ::lstat(destination.c_str(), &existing)) == 0;
  if (options.guardTarget && targetExists) {
    if (!S_ISREG(existing.st_mode))
      return {ReplaceFailure::Refused, "Not a regular file: " + destination.string(), ""};
    if (::access(destination.c_str(), W_OK) != 0) return failure(ReplaceFailure::Refused, "Cannot write", destination, errno);
  }
  const bool keepMode = targetExists && S_ISREG(existing.st_mode);
  const mode_t mode = keepMode ? (existing.st_mode & 07777) : 0666;

  FileDescriptor descriptor;
  TemporaryFile temporary;
  if (std::optional<ReplaceOutcome> failed =
          createTemporary(destination, folder, options.temporaryName, mode, descriptor, temporary))
    return *failed;

  if (keepMode) {
    // Owner first: changing it clears set-id bits, which the mode then restores. Only a
    // privileged process may give a file away, so a refusal here is expected and harmless.
    if (options.guardTarget && (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) &&
        ::fchown(descriptor.get(), existing.st_uid, existing.st_gid) != 0) {
      // keeps the writer as owner
    }
    // The mode was given at creation already, minus the umask; without the guard a refusal
    // here leaves that.
    if (::fchmod(descriptor.get(), mode) != 0 && options.guardTarget)
      return failure(ReplaceFailure::Write, "Cannot set mode of", temporary.path(), errno);
  }
  int error = 0;
  if (!fill(descriptor.get(), error)) return failure(ReplaceFailure::Write, "Cannot write", temporary.path(), error);
  if (::fsync(descriptor.get()) != 0) return failure(ReplaceFailure::Write, "Cannot flush", temporary.path(), errno);
  if (!descriptor.close()) return failure(ReplaceFailure::Write, "Cannot close", temporary.path(), errno);
  if (::rename(temporary.path().c_str(), destination.c_str()) != 0)
    return failure(ReplaceFailure::Rename, "Cannot replace", destination, errno);
  temporary.release();

  // Makes the rename itself durable. The new content is already in place, so a folder
  // that cannot be synced (some file systems refuse) does not turn success into failure.
  FileDescriptor folderDescriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folderDescriptor.isOpen()) ::fsync(folderDescriptor.get());
  return {};
}

std::optional<std::string> replaceFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
  ReplaceOutcome outcome = replaceFile(target, ReplaceOptions{}, [bytes](int descriptor, int& error) {
    if (writeAll(descriptor, bytes)) return true;
    error = errno;
    return false;
  });
  if (outcome.ok()) return std::nullopt;
  return std::move(outcome.message);
}

}  // namespace zt::platform
