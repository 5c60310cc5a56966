#include "platform/interrupt_watch.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace zt::platform {
namespace {

bool actsByDefault(int signal) {
  struct sigaction current {};
  sigaction(signal, nullptr, &current);
  return current.sa_handler == SIG_DFL;
}

// Ctrl+C and SIGTERM sent to the process arrive as calls on the watch's own thread, one
// per signal, instead of ending the process; afterwards the signals act as before.
TEST(InterruptWatch, SignalsBecomeCallsOnTheWatchThreadAndActAsBeforeAfterwards) {
  ASSERT_TRUE(actsByDefault(SIGINT));
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<int> signals;               // guarded by mutex
  std::vector<std::thread::id> threads;  // guarded by mutex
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
      ASSERT_EQ(kill(getpid(), signal), 0);
      std::unique_lock<std::mutex> lock(mutex);
      ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(10), [&] { return signals.size() == (signal == SIGINT ? 1u : 2u); }));
    }
  }
  EXPECT_EQ(signals, (std::vector<int>{SIGINT, SIGTERM}));
  for (const auto& thread : threads) EXPECT_NE(thread, std::this_thread::get_id());
  EXPECT_TRUE(actsByDefault(SIGINT));
  EXPECT_TRUE(actsByDefault(SIGTERM));
}

}  // namespace
}  // namespace zt::platform
