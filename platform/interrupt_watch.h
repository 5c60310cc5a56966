// Turns Ctrl+C (SIGINT) and SIGTERM into a call on a thread of its own, for command-line
// runs that must remove what they made before they end. While it lives, the signals no
// longer end the process, whichever thread they reach (libraries start threads of their
// own before main). One watch at a time per process; the destructor stops and joins its
// thread and puts the previous signal actions back. On Windows the console's Ctrl+C and
// Ctrl+Break arrive as SIGINT and SIGTERM, and its closing as SIGTERM.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/file_descriptor.h"

namespace zt::platform {

class InterruptWatch {
 public:
  // `onInterrupt` runs on the watching thread with the signal's number, once per signal.
  explicit InterruptWatch(std::function<void(int signal)> onInterrupt);
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  // False when the watch could not be set up; the signals then act as they always do.
  bool started() const { return watcher.joinable(); }
  const std::string& error() const { return errorText; }

 private:
  void watch();

  struct PreviousHandlers;  // the system's own record of what the watch took over

  std::function<void(int signal)> onInterrupt;
  std::unique_ptr<PreviousHandlers> previous;
  FileDescriptor wakeRead;   // one byte per signal; a 0 byte ends the watch
  FileDescriptor wakeWrite;  // written by the signal handler and the destructor
  std::string errorText;
  std::thread watcher;  // last: started once everything it reads exists
};

}  // namespace zt::platform
