/*
 * Turns a batch of byte-range edits into pieces that carry both the old and the new bytes, then
 * replays those pieces over a text in either direction. Planning works on the text before the
 * change; a replay needs the text its direction starts from, which a byte comparison can confirm,
 * and a buffer of the computed length. Nothing is kept between calls, and one forward pass is
 * enough because the pieces are ordered and do not overlap.
 */
#include "json_diff/text_edit.h"

#include <algorithm>
#include <cstring>

#include "json_diff/fresh_memory.h"

namespace zt::json {

std::vector<UndoPiece> planPieces(std::string_view text, std::vector<TextEdit> edits) {
  // Stable, so insertions at one offset keep the order they were given in. An insertion sorts
  // before a replacement starting at the same offset, and both pass the overlap test below.
  std::stable_sort(edits.begin(), edits.end(), [](const TextEdit& left, const TextEdit& right) {
    return left.start != right.start ? left.start < right.start : left.end < right.end;
  });
  const std::uint64_t length = text.size();
  std::vector<UndoPiece> pieces;
  std::uint64_t previousEnd = 0;
  std::int64_t shift = 0;
  for (TextEdit& edit : edits) {
    // Overlapping edits: the one that starts first wins.
    if (edit.start < previousEnd) continue;
    const std::uint64_t start = std::min(edit.start, length);
    const std::uint64_t end = std::min(std::max(start, edit.end), length);
    UndoPiece piece;
    piece.oldStart = start;
    // Earlier pieces have moved this spot by shift bytes: in "abcdef", replacing [1, 3) by four
    // bytes makes shift 2, so an edit at 4 gets newStart 6.
    piece.newStart = static_cast<std::uint64_t>(static_cast<std::int64_t>(start) + shift);
    piece.oldText.assign(text.substr(start, end - start));
    shift += static_cast<std::int64_t>(edit.replacement.size()) - static_cast<std::int64_t>(end - start);
    piece.newText = std::move(edit.replacement);
    pieces.push_back(std::move(piece));
    previousEnd = end;
  }
  return pieces;
}

std::uint64_t editedLength(std::uint64_t textLength, const std::vector<UndoPiece>& pieces, bool backwards) {
  std::int64_t length = static_cast<std::int64_t>(textLength);
  for (const UndoPiece& piece : pieces) {
    const auto removed = static_cast<std::int64_t>(backwards ? piece.newText.size() : piece.oldText.size());
    const auto added = static_cast<std::int64_t>(backwards ? piece.oldText.size() : piece.newText.size());
    length += added - removed;
  }
  return static_cast<std::uint64_t>(std::max<std::int64_t>(length, 0));
}

bool piecesFit(std::string_view text, const std::vector<UndoPiece>& pieces, bool backwards) {
  std::uint64_t previousEnd = 0;
  for (const UndoPiece& piece : pieces) {
    const std::uint64_t at = backwards ? piece.newStart : piece.oldStart;
    const std::string& removed = backwards ? piece.newText : piece.oldText;
    // The middle test must come before the subtraction, which would wrap around for an offset past
    // the end.
    if (at < previousEnd || at > text.size() || removed.size() > text.size() - at) return false;
    if (text.compare(at, removed.size(), removed) != 0) return false;
    previousEnd = at + removed.size();
  }
  return true;
}

void writeEditedText(std::string_view text, const std::vector<UndoPiece>& pieces, bool backwards,
                     char* destination) {
  // The replaced bytes are skipped without being compared. When piecesFit holds, the output fills
  // exactly editedLength bytes.
  std::uint64_t read = 0;
  char* write = destination;
  auto copy = [&write](std::string_view bytes) {
    // The text before and after an edit is most of a document of gigabytes, copied into
    // fresh memory: from several threads.
    copyInPieces(write, bytes.data(), bytes.size());
    write += bytes.size();
  };
  for (const UndoPiece& piece : pieces) {
    const std::uint64_t at = std::min<std::uint64_t>(backwards ? piece.newStart : piece.oldStart, text.size());
    const std::string& removed = backwards ? piece.newText : piece.oldText;
    const std::string& added = backwards ? piece.oldText : piece.newText;
    if (at > read) copy(text.substr(read, at - read));
    copy(added);
    read = std::min<std::uint64_t>(std::max(read, at + removed.size()), text.size());
  }
  if (read < text.size()) copy(text.substr(read));
}

std::string editedText(std::string_view text, const std::vector<UndoPiece>& pieces, bool backwards) {
  std::string result(editedLength(text.size(), pieces, backwards), '\0');
  writeEditedText(text, pieces, backwards, result.data());
  return result;
}

}  // namespace zt::json
