/*
 * Sorts the paths chosen in file dialogs by the kind of dialog, so that later permission questions
 * become exact string lookups in one set.
 */
#include "host/dialog_choices.h"

namespace zt::app {

void DialogChoices::record(DialogKind kind, const DialogOutcome& outcome) {
  if (outcome.status != DialogStatus::Chosen || outcome.path.empty()) return;
  (kind == DialogKind::Open ? pickedPaths : savedPaths).insert(outcome.path);
}

bool DialogChoices::wasPicked(const std::string& path) const { return pickedPaths.contains(path); }

bool DialogChoices::wasSaved(const std::string& path) const { return savedPaths.contains(path); }

}  // namespace zt::app
