/*
 * Opens regular files for reading and loads them whole under a size limit. Both ways of opening
 * pass through adopt(), which keeps the descriptor and the status taken at that moment. readAll()
 * sizes its buffer from that status and fills it through readFull(), which moves the descriptor's
 * position, so reading goes on from wherever the last read stopped.
 */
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

// A file that opens but is not regular is refused with error still 0, so callers must check the
// returned file as well.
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

// Returns less than capacity only at the end of the file, which readAll() relies on; an error
// gives -1 even after some bytes were read.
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
    // The spare byte in capacity shows the end without another round: a 10-byte file gets capacity
    // 11, reads 10 and is complete. Had it grown, all 11 would fill and the loop would go on.
    if (bytes.size() < capacity) return ReadAllResult::Complete;
    if (bytes.size() > maxBytes) {
      bytes.clear();
      return ReadAllResult::TooLarge;
    }
    // One byte past maxBytes is enough to tell a file that is too large from one that just fits.
    capacity = static_cast<std::size_t>(std::min<std::uint64_t>(maxBytes + 1, bytes.size() + kGrowStep));
  }
}

}  // namespace zt::platform
