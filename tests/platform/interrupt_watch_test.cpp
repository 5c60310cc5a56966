#include "platform/interrupt_watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/support/test_system.h"

namespace zt::platform {
namespace {

bool actsByDefault(int signal) {
  const auto current = std::signal(signal, SIG_DFL);
  std::signal(signal, current);
  return current == SIG_DFL;
}

// Ctrl+C and SIGTERM (Ctrl+Break on Windows) sent to the process arrive as calls on the
// watch's own thread, one per signal, instead of ending the process; afterwards the signals
// act as before.
TEST(InterruptWatch, SignalsBecomeCallsOnTheWatchThreadAndActAsBeforeAfterwards) {
  ASSERT_TRUE(actsByDefault(SIGINT));
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<int> signals;               // guarded by mutex
  std::vector<std::thread::id> threads;  // guarded by mutex
  std::vector<int> sent;
  {
    InterruptWatch watch([&](int signal) {
      std::lock_guard<std::mutex> lock(mutex);
      signals.push_back(signal);
      threads.push_back(std::this_thread::get_id());
      arrived.notify_all();
    });
    ASSERT_TRUE(watch.started()) << watch.error();
    InterruptWatch second([](int) {});
    EXPECT_FALSE(second.started());  // one watch at a time
    for (int signal : {SIGINT, SIGTERM}) {
      // Wine's console sends Ctrl+C but no Ctrl+Break.
      if (!zt::testing::interruptThisProcess(signal)) continue;
      sent.push_back(signal);
      std::unique_lock<std::mutex> lock(mutex);
      ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(10), [&] { return signals.size() == sent.size(); }));
    }
  }
  if (sent.empty()) GTEST_SKIP() << "no way to interrupt this process here";
  EXPECT_EQ(signals, sent);
  for (const auto& thread : threads) EXPECT_NE(thread, std::this_thread::get_id());
  EXPECT_TRUE(actsByDefault(SIGINT));
  EXPECT_TRUE(actsByDefault(SIGTERM));
}

}  // namespace
}  // namespace zt::platform
