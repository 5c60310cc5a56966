#include "json_diff/fresh_memory.h"

#include <algorithm>
#include <cstring>

#include "json_diff/parallel_work.h"

namespace zt::json {

namespace {

// Below this a range is written here: starting threads would cost more than they save.
constexpr std::size_t kBytesPerPiece = std::size_t{1} << 20;

// How many ranges `bytes` are written in, on up to `threads` threads.
std::size_t piecesOf(std::size_t bytes, std::size_t threads) {
  return std::clamp<std::size_t>(bytes / kBytesPerPiece, 1, threads);
}

}  // namespace

void zeroInPieces(void* data, std::size_t bytes) {
  char* const start = static_cast<char*>(data);
  forRanges(bytes, piecesOf(bytes, threadsPerSide()),
            [start](std::size_t begin, std::size_t end) { std::memset(start + begin, 0, end - begin); });
}

void copyInPieces(void* destination, const void* source, std::size_t bytes) {
  char* const to = static_cast<char*>(destination);
  const char* const from = static_cast<const char*>(source);
  // Only one side's text is copied at a time: the threads of both sides.
  forRanges(bytes, piecesOf(bytes, 2 * threadsPerSide()),
            [to, from](std::size_t begin, std::size_t end) { std::memcpy(to + begin, from + begin, end - begin); });
}

}  // namespace zt::json
