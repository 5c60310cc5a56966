// Byte-range edits of a document text and the pieces that let a change be undone and redone.
// Pure functions over bytes: the caller owns both the old text and the buffer of the new one.
// Offsets are absolute byte offsets; pieces never overlap and are kept in text order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zt::json {

// Replace text[start, end) by replacement; start == end inserts, an empty replacement deletes.
struct TextEdit {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::string replacement;
};

// One applied edit: where it sat before and after the change, and the bytes on both sides.
struct UndoPiece {
  std::uint64_t oldStart = 0;
  std::uint64_t newStart = 0;
  std::string oldText;
  std::string newText;
};

// The pieces of one change, plus the history states it leads from and to (see
// JsonEditHistory: a document is dirty when its current state is not the saved one).
struct UndoStep {
  std::vector<UndoPiece> pieces;
  std::uint64_t stateBefore = 0;
  std::uint64_t stateAfter = 0;
};

// Sorts the edits by (start, end), drops every edit that starts inside an earlier one,
// clamps offsets to the text and records the pieces. Empty when no edit applies.
std::vector<UndoPiece> planPieces(std::string_view text, std::vector<TextEdit> edits);

// Length of the text that `writeEditedText` produces from a text of `textLength` bytes.
std::uint64_t editedLength(std::uint64_t textLength, const std::vector<UndoPiece>& pieces, bool backwards);

// True when every piece's replaced bytes (newText backwards, oldText forwards) stand at its
// offset in `text`, in order: the step belongs to this text and can be replayed on it.
bool piecesFit(std::string_view text, const std::vector<UndoPiece>& pieces, bool backwards);

// Writes the text with the pieces applied (forwards: oldText -> newText; backwards: the
// reverse) to `destination`, which holds at least `editedLength` bytes.
void writeEditedText(std::string_view text, const std::vector<UndoPiece>& pieces, bool backwards,
                     char* destination);

// The same into a new string (tests and small texts).
std::string editedText(std::string_view text, const std::vector<UndoPiece>& pieces, bool backwards);

}  // namespace zt::json
