/*
 * Lets one thread interrupt the command another is running. One mutex orders command boundaries,
 * raising, and the adding and removing of interrupters.
 */
#include "protocol/cancel_signal.h"

#include <algorithm>

namespace zt {

CancelSignal::Interruption::~Interruption() {
  if (signal) signal->remove(id);
}

void CancelSignal::commandStarted() {
  std::lock_guard<std::mutex> lock(mutex);
  running = true;
  raisedFlag.store(false, std::memory_order_release);
}

void CancelSignal::commandFinished() {
  std::lock_guard<std::mutex> lock(mutex);
  running = false;
  raisedFlag.store(false, std::memory_order_release);
}

// Interrupters run with the mutex held, so one that raises the signal or destroys a guard of it
// would deadlock.
bool CancelSignal::raise() {
  std::lock_guard<std::mutex> lock(mutex);
  if (!running) return false;
  raisedFlag.store(true, std::memory_order_release);
  for (const auto& [id, interrupt] : interrupters) interrupt();
  return true;
}

CancelSignal::Interruption CancelSignal::interruptWith(CancelSignal* signal, std::function<void()> interrupt) {
  if (!signal) return Interruption(nullptr, 0);
  std::lock_guard<std::mutex> lock(signal->mutex);
  const std::uint64_t id = signal->nextId++;
  // Checked under the same lock that adds the entry: a raise() comes either before, and is seen
  // here, or after, and finds the entry.
  if (signal->raisedFlag.load(std::memory_order_relaxed)) interrupt();
  signal->interrupters.emplace_back(id, std::move(interrupt));
  return Interruption(signal, id);
}

void CancelSignal::remove(std::uint64_t id) {
  std::lock_guard<std::mutex> lock(mutex);
  std::erase_if(interrupters, [id](const auto& entry) { return entry.first == id; });
}

}  // namespace zt
