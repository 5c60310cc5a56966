/*
 * Plans edits into undo pieces with planPieces, then applies them forwards and backwards with
 * editedText, so each table row and each random round must give the expected text or return to the
 * original. piecesFit is asked before a direction is trusted, since pieces only make sense on the
 * text they were planned for. The other half feeds such pieces to a JsonEditHistory and follows
 * its dirty, undo and redo state per side, without applying them to a text.
 */
#include "json_diff/text_edit.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "json_diff/json_edit_history.h"

namespace zt::json {
namespace {

TEST(TextEdit, AppliesSortedNonOverlappingEdits) {
  struct Case {
    std::string name;
    std::string text;
    std::vector<TextEdit> edits;
    std::string expected;
    // How many edits survive planning: an edit overlapping an earlier one is dropped, so {1,4,"Q"}
    // with {2,5,"R"} leaves 1, while touching edits both stay.
    std::size_t pieces;
  };
  const std::vector<Case> cases = {
      {"replace", "{\"a\":1}", {{5, 6, "22"}}, "{\"a\":22}", 1},
      {"insert at end", "abc", {{3, 3, "d"}}, "abcd", 1},
      {"insert at start", "abc", {{0, 0, "_"}}, "_abc", 1},
      {"delete", "a,b,c", {{1, 3, ""}}, "a,c", 1},
      {"unsorted", "0123456789", {{8, 9, "X"}, {1, 2, "YY"}}, "0YY234567X9", 2},
      {"same start: the smaller end applies first", "abcdef", {{1, 4, "Q"}, {1, 1, "+"}},
       "a+Qef", 2},
      {"overlap: the earlier one wins", "abcdef", {{1, 4, "Q"}, {2, 5, "R"}}, "aQef", 1},
      {"adjacent edits both apply", "abcdef", {{1, 2, "B"}, {2, 3, "C"}}, "aBCdef", 2},
      {"clamped past the end", "abc", {{10, 20, "!"}}, "abc!", 1},
      {"end below start", "abc", {{2, 1, "!"}}, "ab!c", 1},
      {"none", "abc", {}, "abc", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<UndoPiece> pieces = planPieces(c.text, c.edits);
    EXPECT_EQ(pieces.size(), c.pieces);
    const std::string edited = editedText(c.text, pieces, false);
    EXPECT_EQ(edited, c.expected);
    // The flag picks the direction: false reads the pieces against the text before the edits, true
    // against the text after them.
    EXPECT_TRUE(piecesFit(c.text, pieces, false));
    EXPECT_TRUE(piecesFit(edited, pieces, true));
    EXPECT_EQ(editedText(edited, pieces, true), c.text);
  }
}

// Three ways to be refused: "ab" ends before the range 2 to 4, "abzzef" has other bytes there than
// the "cd" that was replaced, and "abcdef" read backwards lacks the inserted "XY".
TEST(TextEdit, PiecesOfAnotherTextDoNotFit) {
  const std::vector<UndoPiece> pieces = planPieces("abcdef", {{2, 4, "XY"}});
  EXPECT_FALSE(piecesFit("ab", pieces, false));
  EXPECT_FALSE(piecesFit("abzzef", pieces, false));
  EXPECT_FALSE(piecesFit("abcdef", pieces, true));
}

TEST(TextEdit, RandomEditsRoundTrip) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    std::string text(random() % 40, 'x');
    for (char& c : text) c = static_cast<char>('a' + random() % 26);
    std::vector<TextEdit> edits;
    for (unsigned count = random() % 6; count > 0; --count) {
      // Adding 2 keeps the modulus above zero for an empty text and lets an edit start one byte
      // past the end, so clamping is exercised too.
      const std::uint64_t start = random() % (text.size() + 2);
      edits.push_back({start, start + random() % 4, std::string(random() % 3, '#')});
    }
    const std::vector<UndoPiece> pieces = planPieces(text, edits);
    const std::string edited = editedText(text, pieces, false);
    ASSERT_EQ(edited.size(), editedLength(text.size(), pieces, false));
    ASSERT_EQ(editedText(edited, pieces, true), text);
  }
}

TEST(JsonEditHistory, DirtyExactlyAtTheSavedPoint) {
  // Each action, then the expected dirty flag, canUndo and canRedo of side 0.
  enum Action { Change, Undo, Redo, Save };
  struct Case {
    std::string name;
    std::vector<Action> actions;
    // Holds one flag per action, read at the same index, so both lists need equal lengths.
    std::vector<bool> dirty;
  };
  // In the third case the save happens after one of two changes: undoing to zero is dirty, redoing
  // to one is clean, redoing to two is dirty again.
  const std::vector<Case> cases = {
      {"change and undo", {Change, Undo}, {true, false}},
      {"undo after save leaves the text unlike the file", {Change, Save, Undo, Redo}, {true, false, true, false}},
      {"save in the middle of the history", {Change, Change, Undo, Save, Undo, Redo, Redo},
       {true, true, true, false, true, false, true}},
      {"a new change after undoing past the save point never returns to it",
       {Change, Save, Undo, Change, Undo}, {true, false, true, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JsonEditHistory history;
    for (std::size_t i = 0; i < c.actions.size(); ++i) {
      switch (c.actions[i]) {
        case Change: history.recordChange(0, planPieces("ab", {{0, 1, "z"}})); break;
        case Undo: history.commitUndo(0); break;
        case Redo: history.commitRedo(0); break;
        case Save: history.markSaved(0); break;
      }
      EXPECT_EQ(history.dirty(0), c.dirty[i]) << "after action " << i;
      EXPECT_FALSE(history.dirty(1));
    }
  }
}

TEST(JsonEditHistory, SwapAndDiscard) {
  JsonEditHistory history;
  history.recordChange(1, planPieces("ab", {{0, 1, "z"}}));
  history.recordChange(1, planPieces("zb", {{1, 2, "y"}}));
  history.commitUndo(1);
  EXPECT_TRUE(history.canRedo(1));
  history.swapSides();
  EXPECT_TRUE(history.canUndo(0));
  EXPECT_TRUE(history.canRedo(0));
  EXPECT_FALSE(history.canUndo(1));
  EXPECT_TRUE(history.dirty(0));
  history.swapSides();
  // Planned against "zb", the text side 1 holds after its undo. Recording it drops the redo entry,
  // and discarding it afterwards does not bring that entry back.
  history.recordChange(1, planPieces("zb", {{0, 0, "q"}}));
  EXPECT_FALSE(history.canRedo(1));
  history.discardLastChange(1);
  EXPECT_FALSE(history.canRedo(1));
  ASSERT_NE(history.nextUndo(1), nullptr);
  EXPECT_EQ(history.nextUndo(1)->pieces[0].newText, "z");
  EXPECT_TRUE(history.dirty(1));
  // Nothing was saved here, so the starting state counts as the saved one.
  history.commitUndo(1);
  EXPECT_FALSE(history.dirty(1));
}

}  // namespace
}  // namespace zt::json
