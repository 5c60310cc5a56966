// Runs the same piece of work for side a and side b of a big array, side b on a thread of
// its own: the two halves only read their own document and write their own results.
// Small inputs run one after the other, where a thread would cost more than it saves.
// An exception of either half reaches the caller once both have finished.
#pragma once

#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>

namespace zt::json {

// Element counts from which the halves run at once.
inline constexpr std::size_t kParallelSides = 20000;

template <typename Left, typename Right>
void forBothSides(std::size_t elements, Left&& left, Right&& right) {
  if (elements < kParallelSides) {
    left();
    right();
    return;
  }
  std::exception_ptr rightFailure;
  std::jthread rightThread;
  try {
    rightThread = std::jthread([&] {
      try {
        right();
      } catch (...) {
        rightFailure = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
    right();  // no thread to spare
  }
  left();  // an exception here still waits for the other half (jthread joins)
  if (rightThread.joinable()) rightThread.join();
  if (rightFailure) std::rethrow_exception(rightFailure);
}

}  // namespace zt::json
