#include "platform/atomic_file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "platform/atomic_replace.h"
#include "platform/file_descriptor.h"
#include "platform/system_path.h"

namespace zt::platform {

namespace {

std::string systemText(int error) { return std::error_code(error, std::generic_category()).message(); }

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

// Saving writes through a link at the target because the user opened the file by that
// name; the temporary name is fixed so an interrupted save leaves one known leftover.
ReplaceOptions saveOptions(ReplaceOptions::LinkAtTarget links) {
  ReplaceOptions options;
  options.temporaryName = ReplaceOptions::TemporaryName::TargetWithSuffix;
  options.linkAtTarget = links;
  options.createMissingFolders = true;
  options.guardTarget = false;
  return options;
}

WriteOutcome toWriteOutcome(const ReplaceOutcome& outcome) {
  switch (outcome.failure) {
    case ReplaceFailure::None: return {};
    case ReplaceFailure::Refused:
    case ReplaceFailure::Open: return {WriteFailure::Open, outcome.systemMessage};
    case ReplaceFailure::Write: return {WriteFailure::Write, outcome.systemMessage};
    case ReplaceFailure::Rename: return {WriteFailure::Rename, outcome.systemMessage};
  }
  return {WriteFailure::Write, outcome.systemMessage};
}

}  // namespace

std::optional<FileIdentity> fileIdentity(const std::filesystem::path& path) {
  struct stat status {};
  if (holdsNul(path) || ::stat(path.c_str(), &status) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

WriteOutcome replaceFileContents(const std::filesystem::path& target, std::string_view bytes) {
  return toWriteOutcome(replaceFile(target, saveOptions(ReplaceOptions::LinkAtTarget::Followed),
                                    [bytes](int descriptor, int& error) {
                                      if (writeAll(descriptor, bytes)) return true;
                                      error = errno;
                                      return false;
                                    }));
}

WriteOutcome replaceFileWithCopy(const std::filesystem::path& source, const std::filesystem::path& destination) {
  FileDescriptor input(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!input.isOpen()) return {WriteFailure::Open, systemText(errno)};
  return toWriteOutcome(replaceFile(destination, saveOptions(ReplaceOptions::LinkAtTarget::Replaced),
                                    [&input](int descriptor, int& error) {
                                      return copyAll(input.get(), descriptor, error);
                                    }));
}

}  // namespace zt::platform
