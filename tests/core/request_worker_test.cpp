#include "core/request_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <vector>

#include "core/dispatcher.h"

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

// A stand-in dispatcher: "slow" sleeps, "progress" emits three events; replies echo the text.
std::string fakeDispatch(const std::string& text, const ProgressSink& progress) {
  Json request = Json::parse(text, nullptr, false);
  std::string type = request.is_object() ? request.value("type", "") : "";
  if (type == "slow") std::this_thread::sleep_for(std::chrono::milliseconds(150));
  if (type == "progress")
    for (int i = 0; i < 3; ++i) emitProgress(progress, Json{{"type", "progress"}, {"processed", i}});
  return "reply:" + text;
}

TEST(RequestWorker, AnswersInArrivalOrderWithProgressBeforeReply) {
  PostLog log;
  {
    RequestWorker worker(fakeDispatch, nullptr, [&](std::string t) { log.post(std::move(t)); });
    worker.enqueueRequest(R"({"type":"slow"})");
    worker.enqueueRequest(R"({"type":"a"})");
    worker.enqueueRequest(R"({"type":"progress"})");
    worker.enqueueRequest(R"({"type":"b"})");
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
    RequestWorker worker(fakeDispatch, nullptr, [&](std::string t) { log.post(std::move(t)); });
    worker.enqueueRequest(R"({"type":"slow"})");
    for (int i = 0; i < 5; ++i) worker.enqueueRequest(R"({"type":"q)" + std::to_string(i) + "\"}");
  }  // stop while the slow one runs
  EXPECT_EQ(log.snapshot().size(), 6u);
  EXPECT_EQ(log.snapshot().back(), R"(reply:{"type":"q4"})");
}

TEST(RequestWorker, RequestsFromManyThreadsAreEachAnsweredOnceAndInPerThreadOrder) {
  PostLog log;
  constexpr int kThreads = 8, kPerThread = 200;
  {
    RequestWorker worker(fakeDispatch, nullptr, [&](std::string t) { log.post(std::move(t)); });
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        for (int i = 0; i < kPerThread; ++i)
          worker.enqueueRequest(Json{{"type", "x"}, {"t", t}, {"i", i}}.dump());
      });
    for (auto& thread : threads) thread.join();
  }
  auto texts = log.snapshot();
  ASSERT_EQ(texts.size(), static_cast<size_t>(kThreads * kPerThread));
  std::vector<int> next(kThreads, 0);
  for (const auto& text : texts) {
    Json request = Json::parse(text.substr(6));
    int t = request["t"], i = request["i"];
    EXPECT_EQ(i, next[t]++);
  }
}

TEST(RequestWorker, RoutesByParsedTypeNotBySubstring) {
  PostLog log;
  {
    RequestWorker worker(
        fakeDispatch, [](const Json& request) { return "fs:" + request["type"].get<std::string>(); },
        [&](std::string t) { log.post(std::move(t)); });
    worker.enqueueRequest(R"({"type":"fs.read","path":"a"})");
    // A table name holding "fs. must still reach the dispatcher.
    worker.enqueueRequest(R"({"type":"table.compare","left":"x\"fs.y","right":"z"})");
    worker.enqueueRequest(R"({"type":"ping","note":"\"fs."})");
    worker.enqueueRequest(R"(["fs.read"])");
    worker.enqueueRequest(R"({"type":"fs.)");  // does not parse
  }
  auto texts = log.snapshot();
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts[0], "fs:fs.read");
  EXPECT_EQ(texts[1].rfind("reply:", 0), 0u);
  EXPECT_EQ(texts[2].rfind("reply:", 0), 0u);
  EXPECT_EQ(texts[3].rfind("reply:", 0), 0u);
  EXPECT_EQ(texts[4].rfind("reply:", 0), 0u);
}

TEST(RequestWorker, HostTasksRunOnTheWorkerInQueueOrder) {
  PostLog log;
  std::thread::id workerThread, taskThread;
  {
    RequestWorker worker(
        [&](const std::string& text, const ProgressSink& progress) {
          workerThread = std::this_thread::get_id();
          return fakeDispatch(text, progress);
        },
        nullptr, [&](std::string t) { log.post(std::move(t)); });
    worker.enqueueRequest(R"({"type":"slow"})");
    worker.enqueueTask([&] {
      taskThread = std::this_thread::get_id();
      return std::string("task A");
    });
    worker.enqueueRequest(R"({"type":"b"})");
    worker.enqueueTask([]() -> std::string { throw std::runtime_error("boom"); });
  }
  auto texts = log.snapshot();
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0], R"(reply:{"type":"slow"})");
  EXPECT_EQ(texts[1], "task A");
  EXPECT_EQ(texts[2], R"(reply:{"type":"b"})");
  EXPECT_EQ(Json::parse(texts[3])["code"], "INTERNAL_ERROR");  // a failing task still answers
  EXPECT_EQ(taskThread, workerThread);
  EXPECT_NE(taskThread, std::this_thread::get_id());
}

TEST(RequestWorker, RealDispatcherAnswersPlainStringWithInvalidRequest) {
  PostLog log;
  Dispatcher dispatcher;
  {
    RequestWorker worker([&](const std::string& t, const ProgressSink& p) { return dispatcher.handleRequest(t, p); },
                         nullptr, [&](std::string t) { log.post(std::move(t)); });
    worker.enqueueRequest(R"("ping")");
  }
  Json reply = Json::parse(log.snapshot().at(0));
  EXPECT_EQ(reply["code"], "INVALID_REQUEST");
  EXPECT_EQ(reply["id"], nullptr);
}

}  // namespace
}  // namespace zt::core
