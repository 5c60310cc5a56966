#include "json_diff/fresh_memory.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "json_diff/parallel_work.h"

namespace zt::json {

namespace {

// Below this a range is zeroed here: starting threads would cost more than they save.
constexpr std::size_t kBytesPerPiece = std::size_t{1} << 20;

}  // namespace

void zeroInPieces(void* data, std::size_t bytes) {
  char* const start = static_cast<char*>(data);
  const std::size_t pieces = std::clamp<std::size_t>(bytes / kBytesPerPiece, 1, threadsPerSide());
  if (pieces <= 1) {
    std::memset(start, 0, bytes);
    return;
  }
  std::vector<std::function<void()>> work;
  for (std::size_t p = 0; p < pieces; ++p) {
    const std::size_t begin = bytes * p / pieces;
    const std::size_t end = bytes * (p + 1) / pieces;
    work.emplace_back([start, begin, end] { std::memset(start + begin, 0, end - begin); });
  }
  runTogether(work);
}

}  // namespace zt::json
