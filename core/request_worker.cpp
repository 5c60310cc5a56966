#include "core/request_worker.h"

#include <utility>

namespace zt::core {

RequestWorker::RequestWorker(DispatchFunction dispatchFunction, FsFunction fsFunction, PostFunction postFunction)
    : dispatch(std::move(dispatchFunction)), fs(std::move(fsFunction)), post(std::move(postFunction)) {
  workerThread = std::thread([this] { worker_loop(); });
}

RequestWorker::~RequestWorker() {
  {
    std::lock_guard<std::mutex> lock(queueMutex);
    stopRequested = true;
  }
  queueSignal.notify_all();
  if (workerThread.joinable()) workerThread.join();
}

void RequestWorker::enqueueRequest(std::string text) { enqueue(QueuedItem{std::move(text), nullptr}); }

void RequestWorker::enqueueTask(Task task) { enqueue(QueuedItem{std::string(), std::move(task)}); }

void RequestWorker::enqueue(QueuedItem item) {
  {
    std::lock_guard<std::mutex> lock(queueMutex);
    requestQueue.push_back(std::move(item));
  }
  queueSignal.notify_one();
}

void RequestWorker::postToPage(std::string text) const {
  if (post) post(std::move(text));
}

bool RequestWorker::isFsRequest(const Json& request) {
  if (!request.is_object()) return false;
  auto type = request.find("type");
  return type != request.end() && type->is_string() && type->get_ref<const std::string&>().starts_with("fs.");
}

std::string RequestWorker::answer(const std::string& text) {
  // Only texts that could be fs requests are parsed here; the Dispatcher parses the rest.
  if (fs && text.find("\"fs.") != std::string::npos) {
    Json request = Json::parse(text, nullptr, false);
    if (!request.is_discarded() && isFsRequest(request)) {
      try {
        return fs(request);
      } catch (...) {
        Json id = request.contains("id") ? request["id"] : Json(nullptr);
        return toReplyText(Json{{"type", "error"}, {"id", id}, {"message", "File-system request failed."}});
      }
    }
  }
  return dispatch(text, [this](const std::string& eventText) { postToPage(eventText); });
}

std::string RequestWorker::runTask(const Task& task) {
  try {
    return task();
  } catch (...) {
    return toReplyText(makeErrorReply(nullptr, "INTERNAL_ERROR", "A host task on the worker failed."));
  }
}

void RequestWorker::worker_loop() {
  std::unique_lock<std::mutex> lock(queueMutex);
  for (;;) {
    queueSignal.wait(lock, [this] { return stopRequested || !requestQueue.empty(); });
    if (requestQueue.empty()) return;  // stop requested and nothing left to drain
    QueuedItem item = std::move(requestQueue.front());
    requestQueue.pop_front();
    lock.unlock();
    postToPage(item.task ? runTask(item.task) : answer(item.text));
    lock.lock();
  }
}

}  // namespace zt::core
