// Replacing on POSIX systems: the temporary file is created with O_EXCL | O_NOFOLLOW in the
// folder as held open, synced, and renamed over the target relative to that folder.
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
#include "platform/system_path.h"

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

// Creates the temporary file in `folder` with O_EXCL|O_NOFOLLOW, so the file opened is
// always a new one of ours; on success `name` is its name in the folder. Each name is
// recorded (as in `recordedFolder`) before its file is created, and the record names the
// file before `record` is handed back, so no moment leaves an unrecorded file behind.
std::optional<ReplaceOutcome> createTemporary(int folder, const std::filesystem::path& folderPath,
                                              const std::filesystem::path& recordedFolder,
                                              const std::string& destinationName,
                                              ReplaceOptions::TemporaryName naming, mode_t mode,
                                              FileDescriptor& descriptor, std::string& name, LeftoverRecord& record) {
  constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  auto created = [&](std::string& candidate) {
    record.identify(descriptor.get());
    name = std::move(candidate);
    return std::nullopt;
  };
  if (naming == ReplaceOptions::TemporaryName::HiddenRandom) {
    for (int attempt = 0; attempt < 16; ++attempt) {
      std::string candidate = temporaryName();
      record = LeftoverRecord::ahead(recordedFolder / candidate);
      descriptor = FileDescriptor(::openat(folder, candidate.c_str(), kFlags, mode));
      if (descriptor.isOpen()) return created(candidate);
      if (errno != EEXIST) return failure(ReplaceFailure::Open, "Cannot create", folderPath / candidate, errno);
    }
    return ReplaceOutcome{ReplaceFailure::Open, "Cannot create a temporary file in " + folderPath.string(),
                          systemText(EEXIST)};
  }
  std::string candidate = destinationName + std::string(kTemporarySuffix);
  record = LeftoverRecord::ahead(recordedFolder / candidate);
  int error = EEXIST;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (::unlinkat(folder, candidate.c_str(), 0) != 0 && errno != ENOENT)
      return failure(ReplaceFailure::Open, "Cannot remove", folderPath / candidate, errno);
    descriptor = FileDescriptor(::openat(folder, candidate.c_str(), kFlags, mode));
    if (descriptor.isOpen()) return created(candidate);
    error = errno;
    if (error != EEXIST) break;
  }
  return failure(ReplaceFailure::Open, "Cannot create", folderPath / candidate, error);
}

}  // namespace

void PendingReplacement::discard() noexcept {
  file = FileDescriptor();
  // The file goes before its record, so a crash in between leaves a record of nothing.
  if (!temporaryName.empty() && folder.isOpen()) ::unlinkat(folder.get(), temporaryName.c_str(), 0);
  temporaryName.clear();
  record.dismiss();
}

PendingReplacement PendingReplacement::begin(const std::filesystem::path& target, const ReplaceOptions& options,
                                             ReplaceOutcome& outcome) {
  PendingReplacement pending;
  if (holdsNul(target)) {
    outcome = {ReplaceFailure::Refused, "Path holds a NUL byte: " + target.string(), "path holds a NUL byte"};
    return pending;
  }
  const std::filesystem::path destination =
      options.linkAtTarget == ReplaceOptions::LinkAtTarget::Followed ? resolveLinks(target) : target;
  std::filesystem::path folderPath = destination.parent_path();
  const std::string name = destination.filename().string();
  if (name.empty() || name == "." || name == "..") {
    outcome = {ReplaceFailure::Refused, "No file name in " + destination.string(), ""};
    return pending;
  }
  if (options.createMissingFolders && !folderPath.empty()) {
    std::error_code ignored;
    std::filesystem::create_directories(folderPath, ignored);
  }
  if (folderPath.empty()) folderPath = ".";
  // Every later step is relative to the folder as opened here, whatever its name becomes.
  FileDescriptor folder(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.isOpen()) {
    outcome = failure(ReplaceFailure::Open, "Cannot open folder", folderPath, errno);
    return pending;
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

  // The guard judges the file a link leads to; otherwise only a regular file at the name
  // itself lends its mode, and anything else there is replaced by a file of default mode.
  // Neither opens the target, so a pipe there can never block the writer.
  struct stat existing {};
  const bool targetExists =
      ::fstatat(folder.get(), name.c_str(), &existing, options.guardTarget ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
  if (options.guardTarget && targetExists) {
    if (!S_ISREG(existing.st_mode)) {
      outcome = {ReplaceFailure::Refused, "Not a regular file: " + destination.string(), "not a regular file"};
      return pending;
    }
    if (::faccessat(folder.get(), name.c_str(), W_OK, 0) != 0) {
      outcome = failure(ReplaceFailure::Refused, "Cannot write", destination, errno);
      return pending;
    }
  }
  const bool keepMode = targetExists && S_ISREG(existing.st_mode);
  const mode_t mode = keepMode ? (existing.st_mode & 07777) : 0666;

  // Recorded where the folder really is: the shown path may have passed through links.
  std::error_code ignored;
  const std::filesystem::path realFolder =
      std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(folder.get()), ignored);
  FileDescriptor file;
  std::string temporary;
  LeftoverRecord record;
  if (std::optional<ReplaceOutcome> failed =
          createTemporary(folder.get(), folderPath, realFolder.is_absolute() ? realFolder : folderPath, name,
                          options.temporaryName, mode, file, temporary, record)) {
    outcome = *failed;
    return pending;
  }
  pending.folder = std::move(folder);
  pending.folderPath = folderPath;
  pending.destinationName = name;
  pending.temporaryName = std::move(temporary);
  pending.record = std::move(record);
  pending.file = std::move(file);

  if (keepMode) {
    // Owner first: changing it clears set-id bits, which the mode then restores. Only a
    // privileged process may give a file away, so a refusal here is expected and harmless.
    if (options.guardTarget && (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) &&
        ::fchown(pending.file.get(), existing.st_uid, existing.st_gid) != 0) {
      // keeps the writer as owner
    }
    // The mode was given at creation already, minus the umask; without the guard a refusal
    // here leaves that.
    if (::fchmod(pending.file.get(), mode) != 0 && options.guardTarget) {
      outcome = failure(ReplaceFailure::Write, "Cannot set mode of", pending.temporaryPath(), errno);
      return PendingReplacement();
    }
  }
  outcome = {};
  return pending;
}

ReplaceOutcome PendingReplacement::commit() {
  if (!file.isOpen()) return {ReplaceFailure::Write, "Nothing to commit", ""};
  if (::fsync(file.get()) != 0) return failure(ReplaceFailure::Write, "Cannot flush", temporaryPath(), errno);
  if (!file.close()) return failure(ReplaceFailure::Write, "Cannot close", temporaryPath(), errno);
  if (::renameat(folder.get(), temporaryName.c_str(), folder.get(), destinationName.c_str()) != 0)
    return failure(ReplaceFailure::Rename, "Cannot replace", destination(), errno);
  temporaryName.clear();
  record.dismiss();
  // Makes the rename itself durable. The new content is already in place, so a folder
  // that cannot be synced (some file systems refuse) does not turn success into failure.
  ::fsync(folder.get());
  return {};
}

}  // namespace zt::platform
