/*
 * Keeps an undo and a redo stack per side and numbers each state of the text. It never touches the
 * text: a caller replays the step from nextUndo or nextRedo, then commits it, which moves the step
 * to the other stack.
 */
#include "json_diff/json_edit_history.h"

#include <utility>

namespace zt::json {

void JsonEditHistory::recordChange(std::size_t side, std::vector<UndoPiece> pieces) {
  SideHistory& history = sides[side];
  UndoStep step;
  step.pieces = std::move(pieces);
  step.stateBefore = history.currentState;
  // Numbers are not reused: change (1), save, undo (0), change again gives 2, so the side still
  // counts as dirty.
  step.stateAfter = nextState++;
  history.currentState = step.stateAfter;
  history.undoSteps.push_back(std::move(step));
  history.redoSteps.clear();
}

const UndoStep* JsonEditHistory::nextUndo(std::size_t side) const {
  // The pointer is good only until this side's steps change, so finish with it before committing.
  return sides[side].undoSteps.empty() ? nullptr : &sides[side].undoSteps.back();
}

const UndoStep* JsonEditHistory::nextRedo(std::size_t side) const {
  return sides[side].redoSteps.empty() ? nullptr : &sides[side].redoSteps.back();
}

void JsonEditHistory::commitUndo(std::size_t side) {
  SideHistory& history = sides[side];
  if (history.undoSteps.empty()) return;
  history.currentState = history.undoSteps.back().stateBefore;
  history.redoSteps.push_back(std::move(history.undoSteps.back()));
  history.undoSteps.pop_back();
}

void JsonEditHistory::commitRedo(std::size_t side) {
  SideHistory& history = sides[side];
  if (history.redoSteps.empty()) return;
  history.currentState = history.redoSteps.back().stateAfter;
  history.undoSteps.push_back(std::move(history.redoSteps.back()));
  history.redoSteps.pop_back();
}

void JsonEditHistory::discardLastChange(std::size_t side) {
  SideHistory& history = sides[side];
  if (history.undoSteps.empty()) return;
  history.currentState = history.undoSteps.back().stateBefore;
  history.undoSteps.pop_back();
}

}  // namespace zt::json
