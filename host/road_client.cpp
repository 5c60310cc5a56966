/*
 * Turns the road's posted texts into a blocking call: deliver() queues each one under the mutex,
 * and call() takes them off until the reply to its own request appears.
 */
#include "host/road_client.h"

#include <utility>

namespace zt::app {

RoadClient::RoadClient(const LaunchOptions& launch)
    : road(launch, [this](std::string text) { deliver(std::move(text)); }, WindowActions{}) {}

void RoadClient::deliver(std::string text) {
  {
    std::lock_guard<std::mutex> lock(postedMutex);
    posted.push_back(std::move(text));
  }
  postedSignal.notify_one();
}

Json RoadClient::call(Json request, const std::function<void(const Json& event)>& onProgress) {
  const long id = nextId++;
  request["id"] = id;
  road.receive(request.dump());
  for (;;) {
    std::string text;
    {
      std::unique_lock<std::mutex> lock(postedMutex);
      // The predicate also covers a reply posted before the wait begins, as when receive() answers
      // at once on this thread.
      postedSignal.wait(lock, [this] { return !posted.empty(); });
      text = std::move(posted.front());
      posted.pop_front();
    }
    // Parsing without exceptions lets a malformed text be skipped.
    Json message = Json::parse(text, nullptr, false);
    if (message.is_discarded()) continue;
    if (message.value("type", "") == "progress") {
      if (onProgress) onProgress(message);
      continue;
    }
    // Requests go one at a time, so any other id is a stray answer of no interest here.
    if (message.contains("id") && message["id"] == id) return message;
  }
}

}  // namespace zt::app
