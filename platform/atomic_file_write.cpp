#include "platform/atomic_file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <system_error>
#include <vector>

#include "platform/file_descriptor.h"

namespace zt::platform {

namespace {

std::string systemText(int error) { return std::error_code(error, std::generic_category()).message(); }

// Where a write to `target` must land: the file a chain of symbolic links leads to.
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

bool copyAll(int from, int to, int& error) {
  // copy_file_range lets the file system share or move blocks without a trip through memory.
  while (true) {
    const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, std::size_t{1} << 30, 0);
    if (copied == 0) return true;
    if (copied > 0) continue;
    if (errno == EINTR) continue;
    if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) break;
    error = errno;
    return false;
  }
  std::vector<char> buffer(std::size_t{1} << 20);
  while (true) {
    const ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    if (!writeAll(to, std::string_view(buffer.data(), static_cast<std::size_t>(got)))) {
      error = errno;
      return false;
    }
  }
}

void syncFolder(const std::filesystem::path& folder) {
  // Best effort: the rename has happened; some file systems cannot sync a folder.
  FileDescriptor descriptor(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (descriptor.isOpen()) ::fsync(descriptor.get());
}

// Opens "<target>.zt_tmp" as a new file. A leftover file or a link planted under that name
// is removed first; O_EXCL together with O_NOFOLLOW guarantees the file is ours.
FileDescriptor createTemporary(const std::filesystem::path& temporary, mode_t mode, int& error) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) {
      error = errno;
      return FileDescriptor();
    }
    const int descriptor =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (descriptor >= 0) return FileDescriptor(descriptor);
    error = errno;
    if (error != EEXIST) return FileDescriptor();
  }
  return FileDescriptor();
}

WriteOutcome replaceWith(const std::filesystem::path& destination, const std::function<bool(int, int&)>& fill) {
  std::error_code ignored;
  const std::filesystem::path parent = destination.parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ignored);

  struct stat existing {};
  const bool keepMode = ::lstat(destination.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
  const mode_t mode = keepMode ? (existing.st_mode & 07777) : 0666;

  std::filesystem::path temporary = destination;
  temporary += std::string(kTemporarySuffix);
  int error = 0;
  FileDescriptor file = createTemporary(temporary, mode, error);
  if (!file.isOpen()) return {WriteFailure::Open, systemText(error)};
  if (keepMode) ::fchmod(file.get(), mode);

  bool written = fill(file.get(), error);
  if (written && ::fsync(file.get()) != 0) {
    error = errno;
    written = false;
  }
  if (!file.close() && written) {
    error = errno;
    written = false;
  }
  if (!written) {
    ::unlink(temporary.c_str());
    return {WriteFailure::Write, systemText(error)};
  }
  if (::rename(temporary.c_str(), destination.c_str()) != 0) {
    error = errno;
    ::unlink(temporary.c_str());
    return {WriteFailure::Rename, systemText(error)};
  }
  syncFolder(parent);
  return {};
}

}  // namespace

std::optional<FileIdentity> fileIdentity(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

WriteOutcome replaceFileContents(const std::filesystem::path& target, std::string_view bytes) {
  return replaceWith(resolveLinks(target), [bytes](int descriptor, int& error) {
    if (writeAll(descriptor, bytes)) return true;
    error = errno;
    return false;
  });
}

WriteOutcome replaceFileWithCopy(const std::filesystem::path& source, const std::filesystem::path& destination) {
  FileDescriptor input(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!input.isOpen()) return {WriteFailure::Open, systemText(errno)};
  return replaceWith(destination, [&input](int descriptor, int& error) {
    return copyAll(input.get(), descriptor, error);
  });
}

}  // namespace zt::platform
