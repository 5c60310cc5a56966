// The system calls of ReadableFile on POSIX systems: opening without waiting on a pipe,
// refusing what is not a regular file, reading.
#include "platform/readable_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zt::platform {

// O_NONBLOCK keeps the open itself from waiting on a pipe with no writer; it is cleared
// again once the file is known to be regular.
constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

ReadableFile ReadableFile::open(const std::filesystem::path& path) {
  return adopt(FileDescriptor(::open(path.c_str(), kOpenFlags)));
}

ReadableFile ReadableFile::openBeneath(const RootFolder& root, std::string_view relative, int& error) {
  error = 0;
  return adopt(root.openBeneath(relative, kOpenFlags, LinkMode::Follow, error));
}

ReadableFile ReadableFile::adopt(FileDescriptor descriptor) {
  ReadableFile file;
  if (!descriptor.isOpen()) return file;
  struct stat status {};
  if (::fstat(descriptor.get(), &status) != 0 || !S_ISREG(status.st_mode)) return file;
  int flags = ::fcntl(descriptor.get(), F_GETFL);
  if (flags < 0 || ::fcntl(descriptor.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return file;
  ::posix_fadvise(descriptor.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  file.descriptor = std::move(descriptor);
  file.openStatus = fromStat(status);
  return file;
}

std::ptrdiff_t ReadableFile::readFull(char* buffer, std::size_t capacity) {
  std::size_t filled = 0;
  while (filled < capacity) {
    ssize_t count = ::read(descriptor.get(), buffer + filled, capacity - filled);
    if (count < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (count == 0) break;
    filled += static_cast<std::size_t>(count);
  }
  return static_cast<std::ptrdiff_t>(filled);
}

}  // namespace zt::platform
