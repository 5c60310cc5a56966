// Faults in the pages of a memory range on a thread of its own, a bounded distance ahead of
// a writer that fills the range from its start, so that the writer does not stop at every
// fresh page: on a big node store the kernel's work on new pages costs as much as the
// parsing. Pages are populated as for a write without changing any byte, so the writer may
// overtake the warmer at any time, and warming memory freed meanwhile is harmless. Without the
// kernel's support it does nothing.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

namespace zt::platform {

class MemoryWarmer {
 public:
  // Warms [base, base + bytes) up to `lead` bytes past the writer's position.
  MemoryWarmer(void* base, std::size_t bytes, std::size_t lead);
  // Stops the thread and waits for it; hands nothing back, so the range may already be freed.
  ~MemoryWarmer();
  MemoryWarmer(const MemoryWarmer&) = delete;
  MemoryWarmer& operator=(const MemoryWarmer&) = delete;

  // The writer has filled the first `writtenBytes` bytes.
  void advance(std::size_t writtenBytes);
  // The writer is done after `usedBytes` bytes: the thread stops, and the pages it faulted
  // in past them are handed back. Only while the range is still allocated to the writer and
  // holds nothing past usedBytes (later writes there get fresh zero pages).
  void finish(std::size_t usedBytes);

 private:
  void run();
  void stop();

  char* const base;
  const std::size_t bytes;
  const std::size_t lead;
  std::mutex mutex;
  std::condition_variable moved;
  std::size_t written = 0;  // guarded by mutex
  bool stopping = false;    // guarded by mutex
  std::size_t warmed = 0;   // bytes from base populated so far; read once the thread ended
  std::thread thread;
};

}  // namespace zt::platform
