#include "json_diff/document_edits.h"

namespace zt::json {

namespace {

// Replaces the document's text by the text with the pieces applied; the text becomes owned.
void replaceText(JsonDocument& document, const std::vector<UndoPiece>& pieces, bool backwards) {
  const std::string_view current = document.bytes();
  const std::uint64_t length = editedLength(current.size(), pieces, backwards);
  document.text.assignOwned(length, [&](char* destination) { writeEditedText(current, pieces, backwards, destination); });
}

// Puts back the text before a failed change and parses it; closes the session when even
// that fails, so that no row can outlive the node store it points into.
void restoreOrClose(JsonSession& session, JsonEditHistory& history, Side side, const std::vector<UndoPiece>& pieces,
                    bool undoTheChange, const RefreshSide& refresh) {
  replaceText(session.document(side), pieces, undoTheChange);
  if (refresh(session, side)) {
    session.reset();
    history = JsonEditHistory();
  }
}

}  // namespace

std::optional<std::string> reparseSide(JsonSession& session, Side side) { return session.reparseAndRematch(side); }

bool applyEdits(JsonSession& session, JsonEditHistory& history, Side side, std::vector<TextEdit> edits) {
  JsonDocument& document = session.document(side);
  std::vector<UndoPiece> pieces = planPieces(document.bytes(), std::move(edits));
  if (pieces.empty()) return false;
  replaceText(document, pieces, false);
  history.recordChange(sideIndex(side), std::move(pieces));
  syncDirtyFlags(session, history);
  return true;
}

void syncDirtyFlags(JsonSession& session, const JsonEditHistory& history) {
  session.left.dirty = history.dirty(0);
  session.right.dirty = history.dirty(1);
}

std::optional<std::string> replayHistoryStep(JsonSession& session, JsonEditHistory& history, Side side,
                                             bool backwards, const RefreshSide& refresh) {
  const std::size_t index = sideIndex(side);
  const UndoStep* step = backwards ? history.nextUndo(index) : history.nextRedo(index);
  if (step == nullptr) return std::nullopt;
  JsonDocument& document = session.document(side);
  if (!piecesFit(document.bytes(), step->pieces, backwards)) {
    return std::string("the edit history does not match the text in memory.");
  }
  // Copy the pieces: the step moves between the stacks only once the new text parsed.
  const std::vector<UndoPiece> pieces = step->pieces;
  replaceText(document, pieces, backwards);
  if (std::optional<std::string> failure = refresh(session, side)) {
    restoreOrClose(session, history, side, pieces, !backwards, refresh);
    syncDirtyFlags(session, history);
    return failure;
  }
  if (backwards) {
    history.commitUndo(index);
  } else {
    history.commitRedo(index);
  }
  syncDirtyFlags(session, history);
  return std::nullopt;
}

std::optional<std::string> validateLastChange(JsonSession& session, JsonEditHistory& history, Side side,
                                              const RefreshSide& refresh) {
  std::optional<std::string> failure = refresh(session, side);
  if (!failure) return std::nullopt;
  const std::size_t index = sideIndex(side);
  const UndoStep* step = history.nextUndo(index);
  if (step == nullptr) return failure;
  const std::vector<UndoPiece> pieces = step->pieces;
  history.discardLastChange(index);
  restoreOrClose(session, history, side, pieces, true, refresh);
  syncDirtyFlags(session, history);
  return failure;
}

}  // namespace zt::json
