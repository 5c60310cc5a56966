// Answers for the file dialogs read from a file instead of asking a person, so tests that
// drive the real window can pick and save files. Only an automated start (--automation)
// loads them. Owned by the window host; used on the user-interface thread.
#pragma once

#include <deque>
#include <string>
#include <variant>

#include "host/host_commands.h"

namespace zt::app {

// Names the JSON file of queued answers.
inline constexpr const char* kDialogAnswersVariable = "ZENTREL_TEST_DIALOG_ANSWERS";

class ScriptedDialogs {
 public:
  // The file holds a JSON array, one element per dialog in the order they open:
  // {"path": "/chosen/file"}, {"cancelled": true} or {"failure": "create" | "error"}.
  // Returns the error text when the file cannot be read or an element has another shape.
  static std::variant<ScriptedDialogs, std::string> load(const std::string& file);
  static std::variant<ScriptedDialogs, std::string> parse(const std::string& text);

  // The next answer; cancelled once the queue is used up.
  DialogOutcome next();

 private:
  std::deque<DialogOutcome> answers;
};

}  // namespace zt::app
