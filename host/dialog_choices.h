// The paths this process's own file dialogs returned, kept for the session: a path the
// user picked in an open dialog may become a compare root, a path chosen in a save dialog
// (where the user agreed to create or replace it) may be written, any number of times.
// Paths match exactly as the dialog returned them. Owned by the host; one thread only.
#pragma once

#include <set>
#include <string>

#include "host/host_commands.h"

namespace zt::app {

class DialogChoices {
 public:
  // Remembers the outcome's path when the dialog of `kind` chose one.
  void record(DialogKind kind, const DialogOutcome& outcome);
  bool wasPicked(const std::string& path) const;
  bool wasSaved(const std::string& path) const;

 private:
  std::set<std::string> pickedPaths;
  std::set<std::string> savedPaths;
};

}  // namespace zt::app
