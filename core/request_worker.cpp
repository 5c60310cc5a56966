/*
 * Moves each job from enqueue to its reply: worker_loop takes it off the front, run turns it or
 * its exception into text, and postToPage hands that on. The destructor only sets the flag and
 * waits; the loop decides when to end.
 */
#include "core/request_worker.h"

#include <utility>

namespace zt::core {

RequestWorker::RequestWorker(PostFunction postFunction) : post(std::move(postFunction)) {
  workerThread = std::thread([this] { worker_loop(); });
}

RequestWorker::~RequestWorker() {
  {
    // Set under the lock, so the worker cannot miss it between testing its condition and going to
    // sleep.
    std::lock_guard<std::mutex> lock(queueMutex);
    stopRequested = true;
  }
  queueSignal.notify_all();
  if (workerThread.joinable()) workerThread.join();
}

void RequestWorker::enqueue(Job job) {
  {
    std::lock_guard<std::mutex> lock(queueMutex);
    requestQueue.push_back(std::move(job));
  }
  queueSignal.notify_one();
}

void RequestWorker::postToPage(std::string text) const {
  if (post) post(std::move(text));
}

std::string RequestWorker::run(const Job& job) {
  try {
    return job([this](const std::string& eventText) { postToPage(eventText); });
  } catch (...) {
    return toReplyText(makeErrorReply(nullptr, "INTERNAL_ERROR", "A queued request failed on the worker."));
  }
}

void RequestWorker::worker_loop() {
  std::unique_lock<std::mutex> lock(queueMutex);
  for (;;) {
    queueSignal.wait(lock, [this] { return stopRequested || !requestQueue.empty(); });
    if (requestQueue.empty()) return;  // stop requested and nothing left to drain
    Job job = std::move(requestQueue.front());
    requestQueue.pop_front();
    // Released so that other threads, and the job itself, can enqueue meanwhile.
    lock.unlock();
    postToPage(run(job));
    lock.lock();
  }
}

}  // namespace zt::core
