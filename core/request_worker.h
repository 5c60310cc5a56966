// The request road between the page and the engines: one FIFO queue of request texts and
// one worker thread that answers them strictly one at a time, in arrival order, posting
// every progress event and reply through one injected posting function (so events of a
// request always precede its reply). The host owning it supplies how texts are answered
// and how they reach the page: the desktop host posts to the GTK main loop, the stdio
// driver writes lines.
//
// queueMutex guards requestQueue and stopRequested only; it is never held while a
// request runs or while a text is posted. Destroying the worker drains the queue: the
// running request and every queued one finish before the thread is joined.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "protocol/protocol.h"

namespace zt::core {

class RequestWorker {
 public:
  // Answers one Dispatcher request text (progress events go to the sink).
  using DispatchFunction = std::function<std::string(const std::string& requestText, const ProgressSink& progress)>;
  // Answers one parsed fs.* request.
  using FsFunction = std::function<std::string(const Json& request)>;
  // Sends one text towards the page; may be called from the worker thread and from the
  // thread that answers host commands. Empty: texts are dropped (no window).
  using PostFunction = std::function<void(std::string text)>;

  // Starts the worker thread at once; it waits for the first request.
  RequestWorker(DispatchFunction dispatch, FsFunction fs, PostFunction post);
  // Sets stopRequested, lets the worker drain the queue, joins it.
  ~RequestWorker();
  RequestWorker(const RequestWorker&) = delete;
  RequestWorker& operator=(const RequestWorker&) = delete;

  // Appends the text at the back of the queue and wakes the worker. Any thread.
  void enqueueRequest(std::string text);
  // A closure of the host's own (for example replacing the file-system roots) that must
  // run on the worker, after every request queued before it; its returned text is posted
  // like a reply. Any thread.
  using Task = std::function<std::string()>;
  void enqueueTask(Task task);
  // Sends one text towards the page through the posting function. Any thread.
  void postToPage(std::string text) const;

  // True when the text is an object whose "type" is a string beginning with "fs.".
  // Routing looks at the parsed request, so a table name holding the letters "fs. cannot
  // divert a database command to the file-system bridge.
  static bool isFsRequest(const Json& request);

 private:
  void worker_loop();
  std::string answer(const std::string& text);
  static std::string runTask(const Task& task);

  DispatchFunction dispatch;
  FsFunction fs;
  PostFunction post;

  // One queued entry: a request text, or a host task when `task` is set.
  struct QueuedItem {
    std::string text;
    Task task;
  };

  void enqueue(QueuedItem item);

  std::deque<QueuedItem> requestQueue;
  std::mutex queueMutex;
  std::condition_variable queueSignal;
  bool stopRequested = false;
  std::thread workerThread;  // last member: started after everything it uses exists
};

}  // namespace zt::core
