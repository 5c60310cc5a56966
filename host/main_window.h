// The program's main window before the web view fills it: titled for the launch files,
// with the program's icon, at the size and place of the last run. While it lives it
// follows its own size, place and maximized state, and writes them to the geometry file
// when it is destroyed. User-interface thread only.
#pragma once

#include <gtk/gtk.h>

#include "host/launch_options.h"

namespace zt::app {

// The name the window manager and the desktop entry know the program by (WM_CLASS, the
// Wayland application id, StartupWMClass); set before GTK starts.
inline constexpr const char* kProgramClass = "Zentrel";

// Creates the window, not yet shown; GTK owns it (destroying it saves its geometry).
GtkWindow* createMainWindow(const LaunchOptions& options);

}  // namespace zt::app
