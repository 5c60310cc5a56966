// The open, folder and save dialogs of the desktop window (GtkFileChooserNative, which
// uses the desktop portal when there is one). Modal to the window; runs a nested main
// loop, so replies keep reaching the page meanwhile. User-interface thread only. Only
// chooses a path: nothing is read or written.
#pragma once

#include <gtk/gtk.h>

#include "host/host_commands.h"

namespace zt::app {

DialogOutcome runFileDialog(GtkWindow* parent, const DialogRequest& request);

}  // namespace zt::app
