#include "fs_bridge/file_compare.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/readable_file.h"

namespace zt::fs {

namespace {

// Binary detection looks at this many leading bytes of each file.
constexpr std::size_t kProbeBytes = 8192;
// Later chunks are larger: fewer system calls, still a small fixed amount of memory.
constexpr std::size_t kChunkBytes = 256 * 1024;
constexpr std::uint64_t kUnreadableSize = std::numeric_limits<std::uint64_t>::max();

std::ptrdiff_t readChunk(platform::ReadableFile& file, char* buffer, std::size_t capacity) {
  if (!file.isOpen()) return 0;
  std::ptrdiff_t count = file.readFull(buffer, capacity);
  return count < 0 ? 0 : count;  // a read error ends that file here
}

// A folder or a missing file has no file size; such sizes all count as the same value.
std::uint64_t sizeOf(const platform::ReadableFile& file, const std::filesystem::path& path) {
  if (file.isOpen()) return file.status().size;
  platform::FileStat status = platform::statPath(path);
  return status.regular ? status.size : kUnreadableSize;
}

}  // namespace

FileComparison compareFiles(const std::filesystem::path& left, const std::filesystem::path& right) {
  platform::ReadableFile leftFile = platform::ReadableFile::open(left);
  platform::ReadableFile rightFile = platform::ReadableFile::open(right);
  FileComparison result;
  result.same = sizeOf(leftFile, left) == sizeOf(rightFile, right);
  if (!leftFile.isOpen() && !rightFile.isOpen()) return result;

  std::vector<char> leftBuffer(kChunkBytes);
  std::vector<char> rightBuffer(kChunkBytes);
  std::size_t chunk = kProbeBytes;
  for (bool firstPass = true;; firstPass = false, chunk = kChunkBytes) {
    std::ptrdiff_t leftCount = readChunk(leftFile, leftBuffer.data(), chunk);
    std::ptrdiff_t rightCount = readChunk(rightFile, rightBuffer.data(), chunk);
    if (firstPass) {
      result.binary = std::memchr(leftBuffer.data(), 0, static_cast<std::size_t>(leftCount)) != nullptr ||
                      std::memchr(rightBuffer.data(), 0, static_cast<std::size_t>(rightCount)) != nullptr;
    }
    if (leftCount == 0 && rightCount == 0) break;
    if (leftCount != rightCount ||
        std::memcmp(leftBuffer.data(), rightBuffer.data(), static_cast<std::size_t>(leftCount)) != 0) {
      // Once a difference is seen the answer cannot change, so reading stops here.
      result.same = false;
      break;
    }
    if (!result.same) break;  // sizes differ: only the binary probe was still needed
  }
  return result;
}

}  // namespace zt::fs
