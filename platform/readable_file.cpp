// The part of ReadableFile that is the same on every system: reading a whole file whose
// size may change while it is read. The opening and the reads themselves are in
// readable_file_system.cpp.
#include "platform/readable_file.h"

#include <algorithm>

namespace zt::platform {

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
