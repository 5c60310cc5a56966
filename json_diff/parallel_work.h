// Work over the elements of big arrays spread over a few threads. Each piece only reads the
// documents and writes results of its own; small inputs run on the calling thread, where a
// thread would cost more than it saves. An exception of any piece reaches the caller once
// every piece has finished.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace zt::json {

// Element counts from which work is spread over threads.
inline constexpr std::size_t kParallelSides = 20000;
inline constexpr std::size_t kElementsPerChunk = 50000;

// Runs pieces[1..] on threads of their own and pieces[0] here, and waits for all; the first
// failure, in piece order, is rethrown. A piece whose thread cannot start runs here.
void runTogether(const std::vector<std::function<void()>>& pieces);

// How many threads one side's work may use while the other side's runs beside.
std::size_t threadsPerSide();

// How many pieces one side's stream of records is read in at once while the other side's
// is read beside: half the processors, and more of them than threadsPerSide() allows, since
// reading records needs little memory per piece and keeps scaling where matching stops.
std::size_t streamThreadsPerSide();

// How many ranges forEachChunk makes: none below kElementsPerChunk elements a range, and
// no more than threadsPerSide().
std::size_t chunkCount(std::size_t count);

// The same work for side a and side b, at once when there are enough elements.
template <typename Left, typename Right>
void forBothSides(std::size_t elements, Left&& left, Right&& right) {
  if (elements < kParallelSides) {
    left();
    right();
    return;
  }
  runTogether({std::function<void()>(left), std::function<void()>(right)});
}

// Calls work(begin, end) over `ranges` consecutive ranges covering [0, count), all at once
// (here alone when there is one).
template <typename Work>
void forRanges(std::size_t count, std::size_t ranges, Work&& work) {
  if (ranges <= 1) {
    work(std::size_t{0}, count);
    return;
  }
  std::vector<std::function<void()>> pieces;
  for (std::size_t r = 0; r < ranges; ++r) {
    const std::size_t begin = count * r / ranges;
    const std::size_t end = count * (r + 1) / ranges;
    pieces.emplace_back([&work, begin, end] { work(begin, end); });
  }
  runTogether(pieces);
}

// Calls work(begin, end) over consecutive ranges covering [0, count), a few at once.
template <typename Work>
void forEachChunk(std::size_t count, Work&& work) {
  forRanges(count, chunkCount(count), std::forward<Work>(work));
}

}  // namespace zt::json
