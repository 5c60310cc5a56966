// Runs one window session of the desktop program: the main window (main_window.h) with
// its WebViewHost, the main loop until the window is closed, then the ordered teardown.
// Main thread only. Returns the process exit code: 0 after a normal session (for a merge,
// one whose result was saved without conflicts), 1 when no display can be opened or the
// web view cannot be started, or a merge was left unresolved or unsaved.
#pragma once

#include "host/launch_options.h"

namespace zt::app {

int runDesktopApp(int& argc, char**& argv, const LaunchOptions& options);

}  // namespace zt::app
