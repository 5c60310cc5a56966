/*
 * Copies between two open descriptors, first inside the kernel and, where that does not work,
 * through a buffer. Both ways advance the descriptors' own positions, so the second resumes where
 * the first stopped.
 */
#include "platform/file_copy.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace zt::platform {

FileDescriptor openForCopy(const std::filesystem::path& source) {
  return FileDescriptor(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
}

bool copyAll(int from, int to, int& error) {
  // copy_file_range lets the file system share or move blocks without a trip through memory.
  while (true) {
    const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, std::size_t{1} << 30, 0);
    if (copied == 0) return true;
    if (copied > 0) continue;
    if (errno == EINTR) continue;
    // These errors are taken to mean that the kernel cannot copy between this pair, for example
    // across file systems, so the buffer loop takes over.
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

}  // namespace zt::platform
