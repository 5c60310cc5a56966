/*
 * Checks that RequestWorker runs queued jobs one after another on a thread of its own and posts
 * the results in queue order. A job gets a progress sink and returns the reply text; both reach
 * the post callback, which writes into a PostLog. The tests check the log after the worker's scope
 * has ended, since its destructor finishes the queue first.
 */
#include "core/request_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>


namespace zt::core {
namespace {

// Records every posted text, in posting order, safely from any thread.
class PostLog {
 public:
  void post(std::string text) {
    std::lock_guard<std::mutex> lock(mutex);
    texts.push_back(std::move(text));
    changed.notify_all();
  }
  std::vector<std::string> waitFor(size_t count) {
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate guards against spurious wake-ups and posts that came before the wait. After 20
    // seconds it returns whatever has arrived, so a lost reply fails a comparison instead of
    // blocking here forever.
    changed.wait_for(lock, std::chrono::seconds(20), [&] { return texts.size() >= count; });
    return texts;
  }
  std::vector<std::string> snapshot() {
    std::lock_guard<std::mutex> lock(mutex);
    return texts;
  }

 private:
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> texts;
};

// A stand-in request: "slow" sleeps, "progress" emits three events; replies echo the text.
std::string fakeDispatch(const std::string& text, const ProgressSink& progress) {
  // With exceptions turned off, bad JSON yields a discarded value that is no object, so the type
  // stays empty and the text is still echoed.
  Json request = Json::parse(text, nullptr, false);
  std::string type = request.is_object() ? request.value("type", "") : "";
  if (type == "slow") std::this_thread::sleep_for(std::chrono::milliseconds(150));
  if (type == "progress")
    for (int i = 0; i < 3; ++i) emitProgress(progress, Json{{"type", "progress"}, {"processed", i}});
  return "reply:" + text;
}

RequestWorker::Job request(std::string text) {
  return [text = std::move(text)](const ProgressSink& progress) { return fakeDispatch(text, progress); };
}

TEST(RequestWorker, AnswersInArrivalOrderWithProgressBeforeReply) {
  PostLog log;
  {
    RequestWorker worker([&](std::string t) { log.post(std::move(t)); });
    worker.enqueue(request(R"({"type":"slow"})"));
    worker.enqueue(request(R"({"type":"a"})"));
    worker.enqueue(request(R"({"type":"progress"})"));
    worker.enqueue(request(R"({"type":"b"})"));
    // Four replies plus three progress events.
    log.waitFor(7);
  }
  const std::vector<std::string> expected = {
      R"(reply:{"type":"slow"})",  R"(reply:{"type":"a"})",        R"({"processed":0,"type":"progress"})",
      R"({"processed":1,"type":"progress"})", R"({"processed":2,"type":"progress"})",
      R"(reply:{"type":"progress"})", R"(reply:{"type":"b"})"};
  EXPECT_EQ(log.snapshot(), expected);
}

TEST(RequestWorker, DestructionDrainsEveryQueuedRequest) {
  PostLog log;
  {
    RequestWorker worker([&](std::string t) { log.post(std::move(t)); });
    worker.enqueue(request(R"({"type":"slow"})"));
    for (int i = 0; i < 5; ++i) worker.enqueue(request(R"({"type":"q)" + std::to_string(i) + "\"}"));
  }  // stop while the slow one runs
  // One slow reply and five quick ones; the test did not wait for them, so the destructor must
  // have let them finish.
  EXPECT_EQ(log.snapshot().size(), 6u);
  EXPECT_EQ(log.snapshot().back(), R"(reply:{"type":"q4"})");
}

TEST(RequestWorker, RequestsFromManyThreadsAreEachAnsweredOnceAndInPerThreadOrder) {
  PostLog log;
  constexpr int kThreads = 8, kPerThread = 200;
  {
    RequestWorker worker([&](std::string t) { log.post(std::move(t)); });
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        for (int i = 0; i < kPerThread; ++i) worker.enqueue(request(Json{{"type", "x"}, {"t", t}, {"i", i}}.dump()));
      });
    // The threads use the worker by reference, so they must end before it goes out of scope.
    for (auto& thread : threads) thread.join();
  }
  auto texts = log.snapshot();
  ASSERT_EQ(texts.size(), static_cast<size_t>(kThreads * kPerThread));
  std::vector<int> next(kThreads, 0);
  for (const auto& text : texts) {
    // Cuts off the 6 characters of "reply:" to get the request JSON back.
    Json message = Json::parse(text.substr(6));
    int t = message["t"], i = message["i"];
    // next[t] is the i due from thread t. Threads may interleave, but within one thread i must run
    // 0, 1, 2 without gap or repeat.
    EXPECT_EQ(i, next[t]++);
  }
}

TEST(RequestWorker, JobsRunOnTheWorkerInQueueOrderAndAFailingOneStillAnswers) {
  PostLog log;
  std::thread::id requestThread, taskThread;
  {
    RequestWorker worker([&](std::string t) { log.post(std::move(t)); });
    worker.enqueue([&](const ProgressSink& progress) {
      requestThread = std::this_thread::get_id();
      return fakeDispatch(R"({"type":"slow"})", progress);
    });
    worker.enqueue([&](const ProgressSink&) {
      taskThread = std::this_thread::get_id();
      return std::string("task A");
    });
    worker.enqueue(request(R"({"type":"b"})"));
    // The return type is spelled out because a body that only throws would be deduced as void.
    worker.enqueue([](const ProgressSink&) -> std::string { throw std::runtime_error("boom"); });
  }
  auto texts = log.snapshot();
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0], R"(reply:{"type":"slow"})");
  EXPECT_EQ(texts[1], "task A");
  EXPECT_EQ(texts[2], R"(reply:{"type":"b"})");
  EXPECT_EQ(Json::parse(texts[3])["code"], "INTERNAL_ERROR");  // a failing job still answers
  EXPECT_EQ(taskThread, requestThread);
  EXPECT_NE(taskThread, std::this_thread::get_id());
}

}  // namespace
}  // namespace zt::core
