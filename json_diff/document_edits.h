// Changing a document's text through the edit history: applying a set of edits as one step,
// replaying a step forwards or backwards, and re-parsing afterwards with a way back when the
// new text does not parse. Worker thread only; the caller owns session and history.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "json_diff/json_edit_history.h"
#include "json_diff/json_session.h"
#include "json_diff/text_edit.h"

namespace zt::json {

inline std::size_t sideIndex(Side side) { return side == Side::Left ? 0 : 1; }

// Re-parses one side after its text changed and rebuilds the tree; returns the parse
// message on failure, nothing on success.
using RefreshSide = std::function<std::optional<std::string>(JsonSession&, Side)>;
std::optional<std::string> reparseSide(JsonSession& session, Side side);

// Applies the edits to a side as one history step and sets its dirty flag; returns false
// (nothing changed, no step) when no edit applies. The node store is stale afterwards.
bool applyEdits(JsonSession& session, JsonEditHistory& history, Side side, std::vector<TextEdit> edits);

// Copies the history's dirty flags into the documents, where the snapshot reads them.
void syncDirtyFlags(JsonSession& session, const JsonEditHistory& history);

// Undo (backwards) or redo of a side's next step, then the re-parse. When the replayed text
// does not parse, the previous text is put back and parsed again, the history is left as it
// was, and the parse message is returned; should even that fail, the session is closed.
// Nothing happens (and nothing is returned) when there is no step.
std::optional<std::string> replayHistoryStep(JsonSession& session, JsonEditHistory& history, Side side,
                                             bool backwards, const RefreshSide& refresh = reparseSide);

// After applyEdits: re-parses the side; when the new text does not parse, the step is rolled
// back (text, dirty flag, history; the redo steps it dropped stay dropped) and the message
// is returned.
std::optional<std::string> validateLastChange(JsonSession& session, JsonEditHistory& history, Side side,
                                              const RefreshSide& refresh = reparseSide);

}  // namespace zt::json
