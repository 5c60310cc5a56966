/*
 * A writer reports its position through advance, and the thread in run populates pages until it is
 * lead bytes past it. The mutex guards the position and the stop flag, while warmed belongs to the
 * thread until stop has joined it. finish relies on that join before it reads warmed.
 */
#include "platform/memory_warmer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <system_error>

namespace zt::platform {

MemoryWarmer::MemoryWarmer(void* base, std::size_t bytes, std::size_t lead)
    : base(static_cast<char*>(base)), bytes(bytes), lead(lead) {
  if (base == nullptr || bytes == 0) return;
  try {
    thread = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    // No thread to spare: the writer faults its pages in itself, as without a warmer.
  }
}

MemoryWarmer::~MemoryWarmer() { stop(); }

void MemoryWarmer::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
  }
  moved.notify_one();
  // Not joinable when no thread could be started or when finish has already stopped it before the
  // destructor.
  if (thread.joinable()) thread.join();
}

void MemoryWarmer::finish(std::size_t usedBytes) {
  stop();
  // Whole pages past the used bytes only.
  const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  // With 4096-byte pages, base at 8192, 5000 bytes used and 20000 warmed: from rounds up from
  // 13192 to 16384, to rounds down from 28192 to 24576, and two pages go back.
  const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(base + std::min(usedBytes, bytes)) + page - 1) & ~(page - 1);
  const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(base + warmed) & ~(page - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
  warmed = 0;
}

void MemoryWarmer::advance(std::size_t writtenBytes) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    written = writtenBytes;
  }
  moved.notify_one();
}

void MemoryWarmer::run() {
  const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  while (warmed < bytes) {
    std::size_t target = 0;
    {
      std::unique_lock<std::mutex> lock(mutex);
      // written starts at 0, so the first lead bytes are warmed before any advance.
      moved.wait(lock, [&] { return stopping || std::min(bytes, written + lead) > warmed; });
      if (stopping) return;
      target = std::min(bytes, written + lead);
    }
    // Whole pages: the first one may begin before the range, inside the same allocation.
    const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(base + warmed) & ~(page - 1);
    const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(base + target);
    if (madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) != 0) return;
    warmed = target;
  }
}

}  // namespace zt::platform
