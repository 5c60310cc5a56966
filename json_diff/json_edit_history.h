// Undo and redo history of the two documents of a JSON comparison, and the point of each
// history that matches the file on disk. Owned by the JSON engine, replaced by every open;
// worker thread only. Side 0 is the left, side 1 the right.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "json_diff/text_edit.h"

namespace zt::json {

class JsonEditHistory {
 public:
  // Records a change just applied to a side; its redo steps are dropped.
  void recordChange(std::size_t side, std::vector<UndoPiece> pieces);

  bool canUndo(std::size_t side) const { return !sides[side].undoSteps.empty(); }
  bool canRedo(std::size_t side) const { return !sides[side].redoSteps.empty(); }

  // The step the next undo (redo) would replay; null when there is none.
  const UndoStep* nextUndo(std::size_t side) const;
  const UndoStep* nextRedo(std::size_t side) const;

  // Moves the next undo step to the redo steps (the replay has succeeded), and back.
  void commitUndo(std::size_t side);
  void commitRedo(std::size_t side);

  // Forgets the last recorded change after it was rolled back; the redo steps it dropped
  // stay dropped.
  void discardLastChange(std::size_t side);

  // True when the side's text differs from what was last loaded or saved: its current
  // state is not the saved one, which also holds after undoing past a save.
  bool dirty(std::size_t side) const { return sides[side].currentState != sides[side].savedState; }
  void markSaved(std::size_t side) { sides[side].savedState = sides[side].currentState; }

  // The documents changed places; so do their histories.
  void swapSides() { std::swap(sides[0], sides[1]); }

 private:
  struct SideHistory {
    std::vector<UndoStep> undoSteps;
    std::vector<UndoStep> redoSteps;
    std::uint64_t currentState = 0;  // 0: the text as loaded
    std::uint64_t savedState = 0;
  };
  std::array<SideHistory, 2> sides;
  std::uint64_t nextState = 1;  // states are unique across both sides and every step
};

}  // namespace zt::json
