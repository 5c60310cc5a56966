// Runs one window session of the desktop program: the main window (main_window.h) with
// its WebViewHost, the main loop until the window is closed, then the ordered teardown.
// Main thread only. Returns the process exit code: 0 after a normal session, 1 when no
// display can be opened or the web view cannot be started.
#pragma once

#include "host/launch_options.h"

namespace zt::app {

int runDesktopApp(int& argc, char**& argv, const LaunchOptions& options);

}  // namespace zt::app
