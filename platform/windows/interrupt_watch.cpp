// The interrupt watch on Windows: a console control handler, which the system calls on a
// thread of its own, forwards each event as a byte through a pipe to the watching thread.
#include "platform/interrupt_watch.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <csignal>
#include <utility>

namespace zt::platform {

namespace {

std::atomic<int> wakeDescriptor{-1};

BOOL WINAPI forwardConsoleEvent(DWORD event) {
  const int descriptor = wakeDescriptor.load();
  if (descriptor < 0) return FALSE;  // not ours any more: the next handler decides
  const unsigned char number = static_cast<unsigned char>(event == CTRL_C_EVENT ? SIGINT : SIGTERM);
  [[maybe_unused]] int written = _write(descriptor, &number, 1);
  return TRUE;
}

}  // namespace

// Nothing to put back: the handler is removed from the system's list by itself.
struct InterruptWatch::PreviousHandlers {};

InterruptWatch::InterruptWatch(std::function<void(int signal)> onInterrupt)
    : onInterrupt(std::move(onInterrupt)), previous(std::make_unique<PreviousHandlers>()) {
  int ends[2];
  // _O_NOINHERIT: programs this one starts must not hold the pipe open.
  if (_pipe(ends, 256, _O_BINARY | _O_NOINHERIT) != 0) {
    errorText = "Cannot watch the interrupt signals: cannot make a pipe";
    return;
  }
  wakeRead = FileDescriptor(ends[0]);
  wakeWrite = FileDescriptor(ends[1]);
  int expected = -1;
  if (!wakeDescriptor.compare_exchange_strong(expected, wakeWrite.get())) {
    errorText = "Another interrupt watch is active";
    return;
  }
  if (!SetConsoleCtrlHandler(&forwardConsoleEvent, TRUE)) {
    wakeDescriptor.store(-1);
    errorText = "Cannot watch the interrupt signals: the console refused the handler";
    return;
  }
  watcher = std::thread([this] { watch(); });
}

InterruptWatch::~InterruptWatch() {
  if (!watcher.joinable()) return;
  SetConsoleCtrlHandler(&forwardConsoleEvent, FALSE);
  wakeDescriptor.store(-1);
  const unsigned char stop = 0;
  [[maybe_unused]] int written = _write(wakeWrite.get(), &stop, 1);
  watcher.join();
}

void InterruptWatch::watch() {
  for (;;) {
    unsigned char number = 0;
    if (_read(wakeRead.get(), &number, 1) != 1 || number == 0) return;
    if (onInterrupt) onInterrupt(number);
  }
}

}  // namespace zt::platform
