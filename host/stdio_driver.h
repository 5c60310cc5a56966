// Runs the request road without a window: each line of the input is one page message,
// every reply and progress event is written to the output as one line, in posting order.
// Host commands are answered as far as no window is needed. At end of input the queue is
// drained as at shutdown.
#pragma once

#include <iosfwd>

#include "host/launch_options.h"

namespace zt::app {

// Uses the launch paths of `launch`; returns the process exit code (0).
int runStdioDriver(std::istream& input, std::ostream& output, const LaunchOptions& launch);

}  // namespace zt::app
