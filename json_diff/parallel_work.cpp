#include "json_diff/parallel_work.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>

namespace zt::json {

namespace {
// Threads per side: both sides of an array run at once, each with this many ranges.
constexpr std::size_t kMostChunks = 4;
constexpr std::size_t kMostStreamPieces = 8;
}  // namespace

void runTogether(const std::vector<std::function<void()>>& pieces) {
  std::vector<std::exception_ptr> failures(pieces.size());
  std::vector<bool> started(pieces.size(), false);
  {
    std::vector<std::jthread> threads;  // joined when this block ends, also on a throw
    threads.reserve(pieces.size());
    for (std::size_t p = 1; p < pieces.size(); ++p) {
      try {
        threads.emplace_back([&, p] {
          try {
            pieces[p]();
          } catch (...) {
            failures[p] = std::current_exception();
          }
        });
        started[p] = true;
      } catch (const std::system_error&) {
        // No thread to spare: the piece runs here below.
      }
    }
    for (std::size_t p = 0; p < pieces.size(); ++p) {
      if (p != 0 && started[p]) continue;
      try {
        pieces[p]();
      } catch (...) {
        failures[p] = std::current_exception();
      }
    }
  }
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

std::size_t threadsPerSide() {
  const std::size_t processors = std::max<unsigned>(1, std::thread::hardware_concurrency());
  return std::clamp<std::size_t>(processors / 2, 1, kMostChunks);
}

std::size_t streamThreadsPerSide() {
  const std::size_t processors = std::max<unsigned>(1, std::thread::hardware_concurrency());
  return std::clamp<std::size_t>(processors / 2, 1, kMostStreamPieces);
}

std::size_t chunkCount(std::size_t count) {
  return std::clamp<std::size_t>(count / kElementsPerChunk, 1, threadsPerSide());
}

}  // namespace zt::json
