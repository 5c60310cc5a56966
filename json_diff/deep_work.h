// Parsing and matching recurse once per nesting level, up to the parser's 1024 levels; their
// frames (larger still when instrumented) can outgrow the calling thread's stack. This runs
// such work on a stack deep enough for any accepted document and waits for it; work nested
// in such work runs where it is.
#pragma once

#include <functional>

namespace zt::json {

void runDeepWork(const std::function<void()>& work);

}  // namespace zt::json
