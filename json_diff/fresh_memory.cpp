#include "json_diff/fresh_memory.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "json_diff/parallel_work.h"

namespace zt::json {

namespace {

// Below this a range is zeroed here: starting threads would cost more than they save.
constexpr std::size_t kBytesPerPiece = std::size_t{1} << 20;

// Runs part(begin, end) over [0, bytes) in ranges on up to `threads` threads, or once here.
void inPieces(std::size_t bytes, std::size_t threads, const std::function<void(std::size_t, std::size_t)>& part) {
  const std::size_t pieces = std::clamp<std::size_t>(bytes / kBytesPerPiece, 1, threads);
  if (pieces <= 1) {
    part(0, bytes);
    return;
  }
  std::vector<std::function<void()>> work;
  for (std::size_t p = 0; p < pieces; ++p) {
    const std::size_t begin = bytes * p / pieces;
    const std::size_t end = bytes * (p + 1) / pieces;
    work.emplace_back([&part, begin, end] { part(begin, end); });
  }
  runTogether(work);
}

}  // namespace

void zeroInPieces(void* data, std::size_t bytes) {
  char* const start = static_cast<char*>(data);
  inPieces(bytes, threadsPerSide(),
           [start](std::size_t begin, std::size_t end) { std::memset(start + begin, 0, end - begin); });
}

void copyInPieces(void* destination, const void* source, std::size_t bytes) {
  char* const to = static_cast<char*>(destination);
  const char* const from = static_cast<const char*>(source);
  // Only one side's text is copied at a time: the threads of both sides.
  inPieces(bytes, 2 * threadsPerSide(),
           [to, from](std::size_t begin, std::size_t end) { std::memcpy(to + begin, from + begin, end - begin); });
}

}  // namespace zt::json
