#include "platform/readable_file.h"

#include <algorithm>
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

ReadableFile::ReadAllResult ReadableFile::readAll(std::string& bytes, std::uint64_t maxBytes) {
  bytes.clear();
  if (openStatus.size > maxBytes) return ReadAllResult::TooLarge;
  // The size is only a hint: the file may grow or shrink while it is read.
  std::size_t capacity = static_cast<std::size_t>(openStatus.size) + 1;
  constexpr std::size_t kGrowStep = 1 << 20;
  for (;;) {
    std::size_t used = bytes.size();
    bytes.resize(capacity);
    std::ptrdiff_t count = readFull(bytes.data() + used, capacity - used);
    if (count < 0) {
      bytes.clear();
      return ReadAllResult::Failed;
    }
    bytes.resize(used + static_cast<std::size_t>(count));
    if (bytes.size() < capacity) return ReadAllResult::Complete;
    if (bytes.size() > maxBytes) {
      bytes.clear();
      return ReadAllResult::TooLarge;
    }
    capacity = static_cast<std::size_t>(std::min<std::uint64_t>(maxBytes + 1, bytes.size() + kGrowStep));
  }
}

}  // namespace zt::platform
