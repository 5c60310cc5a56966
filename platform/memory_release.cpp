#include "platform/memory_release.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace zt::platform {

void releasePages(void* base, std::size_t bytes) {
  const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(base);
  const std::uintptr_t from = (start + page - 1) & ~(page - 1);
  const std::uintptr_t to = (start + bytes) & ~(page - 1);
  // A refusal only leaves the pages resident until the buffer is freed.
  if (to > from) (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

}  // namespace zt::platform
