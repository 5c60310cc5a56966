/*
 * Checks that tasks share one queue and one thread with ordinary requests. The worker's handler
 * offers each text to runIfTask first, and a text declined with nullopt gets the ordinary reply.
 */
#include "host/worker_tasks.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace zt::app {
namespace {

TEST(WorkerTasks, RunOnTheWorkerInOrderWithRequests) {
  WorkerTasks tasks;
  std::mutex postedMutex;
  std::vector<std::string> posted;
  std::thread::id workerThread;
  std::thread::id taskThread;
  {
    core::RequestWorker worker(
        [&](const std::string& text, const ProgressSink&) {
          workerThread = std::this_thread::get_id();
          if (auto reply = tasks.runIfTask(text)) return *reply;
          return "request " + text;
        },
        nullptr,
        [&](std::string text) {
          std::lock_guard<std::mutex> lock(postedMutex);
          posted.push_back(std::move(text));
        });
    worker.enqueueRequest("1");
    tasks.enqueue(worker, [&] {
      taskThread = std::this_thread::get_id();
      return std::string("task A");
    });
    worker.enqueueRequest("2");
    tasks.enqueue(worker, [] { return std::string("task B"); });
  }
  // The worker went out of scope above, so its thread is finished and these reads need neither the
  // lock nor a wait.
  EXPECT_EQ(posted, (std::vector<std::string>{"request 1", "task A", "request 2", "task B"}));
  EXPECT_EQ(taskThread, workerThread);
  EXPECT_NE(taskThread, std::this_thread::get_id());
}

TEST(WorkerTasks, OtherTextsAreOrdinaryRequests) {
  WorkerTasks tasks;
  // Near misses, such as the marker words without a number or with one never handed out, must not
  // be taken for tasks.
  const std::vector<std::string> texts = {"", "zentrel host task", R"({"type":"ping"})", "zentrel host task 0000"};
  for (const auto& text : texts) EXPECT_EQ(tasks.runIfTask(text), std::nullopt) << text;
}

}  // namespace
}  // namespace zt::app
