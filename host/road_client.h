// Answers requests one at a time through the same request road the window and the stdio
// driver use, for callers that want a reply in hand rather than a stream of lines (the
// command-line comparisons). Owns its RequestRoad; call() runs on one thread only.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "host/launch_options.h"
#include "host/request_road.h"

namespace zt::app {

class RoadClient {
 public:
  // The launch paths become the file-system roots, as for the stdio driver.
  explicit RoadClient(const LaunchOptions& launch);
  RoadClient(const RoadClient&) = delete;
  RoadClient& operator=(const RoadClient&) = delete;

  // Sends `request` (its "id" is set here) and waits for its reply; every progress event
  // posted before the reply goes to `onProgress` when given.
  Json call(Json request, const std::function<void(const Json& event)>& onProgress = {});

 private:
  void deliver(std::string text);

  std::mutex postedMutex;
  std::condition_variable postedSignal;
  std::deque<std::string> posted;  // guarded by postedMutex
  long nextId = 1;
  RequestRoad road;  // last: drains before the queue above goes
};

}  // namespace zt::app
