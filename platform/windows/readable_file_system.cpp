// The system calls of ReadableFile on Windows: opening with every sharing allowed,
// refusing what is not a regular file, reading in steps of at most 1 GiB.
#include "platform/readable_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "platform/windows/windows_file_stat.h"
#include "platform/windows/windows_handle.h"

namespace zt::platform {

namespace {

// _read takes an unsigned int count; larger reads go in steps.
constexpr std::size_t kLargestRead = std::size_t{1} << 30;

}  // namespace

ReadableFile ReadableFile::open(const std::filesystem::path& path) {
  // CreateFileW refuses a folder without backup semantics; pipes and devices open but
  // are refused by adopt() for their file type.
  return adopt(descriptorOwning(WindowsHandle(CreateFileW(path.c_str(), GENERIC_READ,
                                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                          OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr))));
}

ReadableFile ReadableFile::openBeneath(const RootFolder& root, std::string_view relative, int& error) {
  error = 0;
  return adopt(root.openBeneath(relative, O_RDONLY, LinkMode::Follow, error));
}

ReadableFile ReadableFile::adopt(FileDescriptor descriptor) {
  ReadableFile file;
  if (!descriptor.isOpen()) return file;
  FileStat status = fileStatOfHandle(handleOf(descriptor.get()));
  if (!status.exists || !status.regular) return file;
  file.descriptor = std::move(descriptor);
  file.openStatus = status;
  return file;
}

std::ptrdiff_t ReadableFile::readFull(char* buffer, std::size_t capacity) {
  std::size_t filled = 0;
  while (filled < capacity) {
    const int count =
        _read(descriptor.get(), buffer + filled, static_cast<unsigned>(std::min(capacity - filled, kLargestRead)));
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
