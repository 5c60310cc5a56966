#include "fs_bridge/file_compare.h"

#include <cstring>
#include <vector>

namespace zt::fs {

namespace {

// Binary detection looks at this many leading bytes of each file.
constexpr std::size_t kProbeBytes = 8192;
// Later chunks are larger: fewer system calls, still a small fixed amount of memory.
constexpr std::size_t kChunkBytes = 256 * 1024;

}  // namespace

FileComparison compareFiles(platform::ReadableFile& left, platform::ReadableFile& right) {
  FileComparison result;
  result.same = left.status().size == right.status().size;

  std::vector<char> leftBuffer(kChunkBytes);
  std::vector<char> rightBuffer(kChunkBytes);
  std::size_t chunk = kProbeBytes;
  for (bool firstPass = true;; firstPass = false, chunk = kChunkBytes) {
    std::ptrdiff_t leftCount = left.readFull(leftBuffer.data(), chunk);
    std::ptrdiff_t rightCount = right.readFull(rightBuffer.data(), chunk);
    if (leftCount < 0 || rightCount < 0) {
      result.same = false;
      result.readFailure = leftCount < 0 ? FileComparison::ReadFailure::Left : FileComparison::ReadFailure::Right;
      break;
    }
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
