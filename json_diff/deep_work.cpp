#include "json_diff/deep_work.h"

#include <cstddef>

#include "platform/stack_runner.h"

namespace zt::json {

namespace {
// Far more than 1024 levels need; only the pages touched become resident.
constexpr std::size_t kDeepWorkStack = 256u << 20;
}  // namespace

void runDeepWork(const std::function<void()>& work) { platform::runWithStack(kDeepWorkStack, work); }

}  // namespace zt::json
