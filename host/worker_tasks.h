// Host work that must run on the request worker, in order with the page's requests (for
// example replacing the file-system roots): queued as a closure behind a marker text that
// only this object knows, and run when the worker reaches the marker. Enqueue from the
// thread that enqueues page requests; runIfTask on the worker. The closure's text is that
// step's reply.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "core/request_worker.h"

namespace zt::app {

class WorkerTasks {
 public:
  WorkerTasks();

  // Queues the task behind every request already queued.
  void enqueue(core::RequestWorker& worker, std::function<std::string()> task);
  // The task's reply when `text` is the marker of a queued task; nothing otherwise (the
  // text is an ordinary request).
  std::optional<std::string> runIfTask(const std::string& text);

 private:
  std::string marker;  // random per object and not JSON, so no page text equals it by chance
  std::mutex tasksMutex;
  std::deque<std::function<std::string()>> tasks;
};

}  // namespace zt::app
