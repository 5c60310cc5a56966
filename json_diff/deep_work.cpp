#include "json_diff/deep_work.h"

#include <cstddef>

#include "platform/stack_runner.h"

namespace zt::json {

namespace {
// Far more than 1024 levels need; only the pages touched become resident.
constexpr std::size_t kDeepWorkStack = 256u << 20;
// Set on the thread that runs deep work: work nested in it needs no stack of its own.
thread_local bool onDeepStack = false;
}  // namespace

void runDeepWork(const std::function<void()>& work) {
  if (onDeepStack) {
    work();
    return;
  }
  platform::runWithStack(kDeepWorkStack, [&] {
    struct Mark {
      Mark() { onDeepStack = true; }
      ~Mark() { onDeepStack = false; }
    } mark;
    work();
  });
}

}  // namespace zt::json
