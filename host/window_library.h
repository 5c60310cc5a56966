// The desktop window lives in a library of its own (libzentrel-window.so beside the
// executable, or in its installed files folder), loaded only when a window is opened, so
// `zentrel diff` and `--stdio` never map WebKit and GTK. Main thread only; the library
// stays loaded for the rest of the process once opened (GTK cannot be unloaded).
#pragma once

#include <string>

#include "host/launch_options.h"

namespace zt::app {

inline constexpr const char* kWindowLibraryName = "libzentrel-window.so";
// The one symbol the library exports, of type WindowEntry.
inline constexpr const char* kWindowEntrySymbol = "zentrel_run_window";
extern "C" {
using WindowEntry = int (*)(int* argc, char*** argv, const LaunchOptions* options);
}

// Loads the window library and runs one window session (desktop_app.h) with its exit
// code. When no library can be loaded, returns 1 and sets `error`.
int runWindowSession(int& argc, char**& argv, const LaunchOptions& options, std::string& error);

}  // namespace zt::app
