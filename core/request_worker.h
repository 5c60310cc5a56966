// The queue behind the request road: one FIFO queue of jobs and one worker thread that runs
// them strictly one at a time, in arrival order, posting every progress event and every
// job's reply through one injected posting function (so the events of a request always
// precede its reply). What a job does is its owner's business: the host's request road
// queues the requests it has read, and closures of its own.
//
// queueMutex guards requestQueue and stopRequested only; it is never held while a job runs
// or while a text is posted. Destroying the worker drains the queue: the running job and
// every queued one finish before the thread is joined.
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
  // One queued piece of work; its returned text is posted as its reply. A job that throws
  // is answered with an INTERNAL_ERROR reply, so every job gets exactly one.
  using Job = std::function<std::string(const ProgressSink& progress)>;
  // Sends one text towards the page; called from the worker thread and from the thread
  // that answers host commands. Empty: texts are dropped (no window).
  using PostFunction = std::function<void(std::string text)>;

  // Starts the worker thread at once; it waits for the first job.
  explicit RequestWorker(PostFunction post);
  // Sets stopRequested, lets the worker drain the queue, joins it.
  ~RequestWorker();
  RequestWorker(const RequestWorker&) = delete;
  RequestWorker& operator=(const RequestWorker&) = delete;

  // Appends the job at the back of the queue and wakes the worker. Any thread.
  void enqueue(Job job);
  // Sends one text towards the page through the posting function. Any thread.
  void postToPage(std::string text) const;

 private:
  void worker_loop();
  std::string run(const Job& job);

  PostFunction post;

  std::deque<Job> requestQueue;  // guarded by queueMutex
  std::mutex queueMutex;
  std::condition_variable queueSignal;
  bool stopRequested = false;  // guarded by queueMutex
  std::thread workerThread;    // last member: started after everything it uses exists
};

}  // namespace zt::core
