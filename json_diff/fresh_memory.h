// The big vectors of matching (rows, their plans, hash tables) are written into memory fresh
// from the system, and the kernel's work on each new page (zeroing and charging it) costs
// more than the writes themselves: from one thread it is the slowest part of making a big
// run of rows. These fault such memory in from several threads before it is written.
#pragma once

#include <cstddef>
#include <vector>

namespace zt::json {

// Zeroes [data, data + bytes); a big range from several threads at once.
void zeroInPieces(void* data, std::size_t bytes);

// Copies bytes from source to destination (which must not overlap); a big range from
// several threads at once, for copies into fresh memory such as a new text of gigabytes.
// It takes the threads of both sides: texts are copied one side at a time.
void copyInPieces(void* destination, const void* source, std::size_t bytes);

// Makes room for `more` elements past values.size() and faults that storage in. The bytes
// are not elements yet: appending constructs them over it.
template <typename T>
void reserveFaulted(std::vector<T>& values, std::size_t more) {
  if (values.capacity() - values.size() < more) values.reserve(values.size() + more);
  if (more != 0) zeroInPieces(static_cast<void*>(values.data() + values.size()), more * sizeof(T));
}

}  // namespace zt::json
