// The stop signal of the command the request worker is running. The "cancel" request raises
// it from the thread that receives messages; the engine running the command reads it, and
// where its work blocks inside a library it installs an interrupter (sqlite3_interrupt,
// duckdb_interrupt) for as long as the handles it interrupts are open. Interrupters run
// under the signal's mutex, so none runs after its guard is gone.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace zt {

inline constexpr const char* kCancelledMessage = "Cancelled.";

class CancelSignal {
 public:
  // Removes its interrupter when it goes.
  class Interruption {
   public:
    Interruption(CancelSignal* signal, std::uint64_t id) : signal(signal), id(id) {}
    ~Interruption();
    Interruption(const Interruption&) = delete;
    Interruption& operator=(const Interruption&) = delete;

   private:
    CancelSignal* signal;  // null: nothing was installed
    std::uint64_t id;
  };

  CancelSignal() = default;
  CancelSignal(const CancelSignal&) = delete;
  CancelSignal& operator=(const CancelSignal&) = delete;

  // Worker thread, around each command: it starts and ends with the signal lowered.
  void commandStarted();
  void commandFinished();

  // Any thread: raises the signal for the running command and calls its interrupters.
  // False when no command is running; nothing is raised then.
  bool raise();
  // Worker thread: raise() was called since the running command started.
  bool raised() const { return raisedFlag.load(std::memory_order_acquire); }

  // Worker thread: `interrupt` is called by raise() until the returned guard goes, and at
  // once when the signal is already raised. A null signal installs nothing.
  [[nodiscard]] static Interruption interruptWith(CancelSignal* signal, std::function<void()> interrupt);
  // raised() of a signal that may be null.
  static bool raised(const CancelSignal* signal) { return signal && signal->raised(); }

 private:
  void remove(std::uint64_t id);

  std::mutex mutex;
  bool running = false;                                                     // guarded by mutex
  std::vector<std::pair<std::uint64_t, std::function<void()>>> interrupters;  // guarded by mutex
  std::uint64_t nextId = 1;                                                 // guarded by mutex
  std::atomic<bool> raisedFlag{false};  // written under mutex, read without it
};

}  // namespace zt
