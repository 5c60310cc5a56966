/*
 * Pairs markers with closures by order alone: a task is stored before its marker is sent, so the
 * first marker reached finds the first task waiting.
 */
#include "host/worker_tasks.h"

#include <utility>

#include "host/page_bridge.h"

namespace zt::app {

WorkerTasks::WorkerTasks() : marker("zentrel host task " + newBridgeToken()) {}

void WorkerTasks::enqueue(core::RequestWorker& worker, std::function<std::string()> task) {
  {
    std::lock_guard<std::mutex> lock(tasksMutex);
    tasks.push_back(std::move(task));
  }
  worker.enqueueRequest(marker);
}

std::optional<std::string> WorkerTasks::runIfTask(const std::string& text) {
  if (text != marker) return std::nullopt;
  std::function<std::string()> task;
  {
    std::lock_guard<std::mutex> lock(tasksMutex);
    if (tasks.empty()) return std::nullopt;
    task = std::move(tasks.front());
    tasks.pop_front();
  }
  // Runs outside the lock, so a long task does not hold up enqueue.
  return task();
}

}  // namespace zt::app
