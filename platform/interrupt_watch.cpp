#include "platform/interrupt_watch.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

namespace zt::platform {

namespace {

// The handler may only do what is safe inside a signal handler: one write to a pipe.
std::atomic<int> wakeDescriptor{-1};

extern "C" void forwardSignal(int signal) {
  const int saved = errno;
  const int descriptor = wakeDescriptor.load();
  if (descriptor >= 0) {
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] ssize_t written = ::write(descriptor, &number, 1);
  }
  errno = saved;
}

}  // namespace

struct InterruptWatch::PreviousHandlers {
  struct sigaction interrupt {};
  struct sigaction terminate {};
};

InterruptWatch::InterruptWatch(std::function<void(int signal)> onInterrupt)
    : onInterrupt(std::move(onInterrupt)), previous(std::make_unique<PreviousHandlers>()) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    errorText = std::string("Cannot watch the interrupt signals: ") + std::strerror(errno);
    return;
  }
  wakeRead = FileDescriptor(ends[0]);
  wakeWrite = FileDescriptor(ends[1]);
  // A handler must never block: with the pipe full, a signal is dropped instead.
  ::fcntl(wakeWrite.get(), F_SETFL, ::fcntl(wakeWrite.get(), F_GETFL) | O_NONBLOCK);
  int expected = -1;
  if (!wakeDescriptor.compare_exchange_strong(expected, wakeWrite.get())) {
    errorText = "Another interrupt watch is active";
    return;
  }
  struct sigaction action {};
  action.sa_handler = &forwardSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, &previous->interrupt);
  sigaction(SIGTERM, &action, &previous->terminate);
  // A signal the process was started to ignore (a background job's Ctrl+C) stays ignored.
  if (previous->interrupt.sa_handler == SIG_IGN) sigaction(SIGINT, &previous->interrupt, nullptr);
  if (previous->terminate.sa_handler == SIG_IGN) sigaction(SIGTERM, &previous->terminate, nullptr);
  watcher = std::thread([this] { watch(); });
}

InterruptWatch::~InterruptWatch() {
  if (!watcher.joinable()) return;
  sigaction(SIGINT, &previous->interrupt, nullptr);
  sigaction(SIGTERM, &previous->terminate, nullptr);
  wakeDescriptor.store(-1);
  const unsigned char stop = 0;
  [[maybe_unused]] ssize_t written = ::write(wakeWrite.get(), &stop, 1);
  watcher.join();
}

void InterruptWatch::watch() {
  for (;;) {
    unsigned char number = 0;
    const ssize_t got = ::read(wakeRead.get(), &number, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got != 1 || number == 0) return;
    if (onInterrupt) onInterrupt(number);
  }
}

}  // namespace zt::platform
