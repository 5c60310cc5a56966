// Runs a piece of work on a thread of its own with a stack of a chosen size and waits for
// it, for recursive work whose depth is bounded but whose frames may outgrow the caller's
// stack. An exception thrown by the work is rethrown to the caller. When no thread can be
// started the work runs on the calling thread.
#pragma once

#include <cstddef>
#include <functional>

namespace zt::platform {

void runWithStack(std::size_t stackBytes, const std::function<void()>& work);

}  // namespace zt::platform
