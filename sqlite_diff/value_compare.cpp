/*
 * Decides the order and equality of two SQLite cells for a merge, which needs both sides ranked
 * exactly as the queries sorted them. Both public functions fetch each cell's value object and
 * storage class once and hand them to one shared comparison. That comparison settles differing
 * class ranks first and reads the content only when the ranks match. Ordering takes the caller's
 * collation, while equality tests the classes itself and then compares text byte for byte. The
 * helpers keep no state between calls.
 */
#include "sqlite_diff/value_compare.h"

#include <algorithm>
#include <cstring>

#include "text/ascii_case.h"

namespace zt::sqlite {

namespace {

// INTEGER and FLOAT share a rank so that a mixed pair reaches the numeric comparison instead of
// being ordered by class.
int rankOf(int storageClass) {
  switch (storageClass) {
    case SQLITE_NULL: return 0;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: return 1;
    case SQLITE_TEXT: return 2;
    case SQLITE_BLOB: return 3;
    default: return 4;
  }
}

// Of two texts equal over their common length, the shorter comes first.
int bySize(std::size_t leftSize, std::size_t rightSize) {
  if (leftSize == rightSize) return 0;
  return leftSize < rightSize ? -1 : 1;
}

// The common prefix decides first, then the length: "ab" against "abc" ties over 2 bytes and gives
// -1. The pointer test matters because SQLite hands out a null pointer for a zero-length blob, and
// memcmp must not receive one.
int compareBytes(const void* left, std::size_t leftSize, const void* right, std::size_t rightSize) {
  const std::size_t common = std::min(leftSize, rightSize);
  if (common > 0 && left && right) {
    int result = std::memcmp(left, right, common);
    if (result != 0) return result < 0 ? -1 : 1;
  }
  return bySize(leftSize, rightSize);
}

// Going back to unsigned keeps bytes from 0x80 up above ASCII, as memcmp orders them; a signed
// char would put them below.
unsigned char foldedByte(unsigned char byte) {
  return static_cast<unsigned char>(text::lowerAscii(static_cast<char>(byte)));
}

int compareFolded(const unsigned char* left, std::size_t leftSize, const unsigned char* right, std::size_t rightSize) {
  const std::size_t common = std::min(leftSize, rightSize);
  for (std::size_t index = 0; index < common; ++index) {
    const unsigned char leftByte = foldedByte(left[index]);
    const unsigned char rightByte = foldedByte(right[index]);
    if (leftByte != rightByte) return leftByte < rightByte ? -1 : 1;
  }
  return bySize(leftSize, rightSize);
}

// Only the size shrinks, the text stays untouched: "a  " goes from 3 to 1. Tabs and other
// whitespace count as content, and an all-space text ends at 0.
std::size_t withoutTrailingSpaces(const unsigned char* text, std::size_t size) {
  while (size > 0 && text[size - 1] == ' ') --size;
  return size;
}

int compareText(const unsigned char* left, std::size_t leftSize, const unsigned char* right, std::size_t rightSize,
                Collation collation) {
  switch (collation) {
    case Collation::NoCase: return compareFolded(left, leftSize, right, rightSize);
    case Collation::Rtrim:
      return compareBytes(left, withoutTrailingSpaces(left, leftSize), right, withoutTrailingSpaces(right, rightSize));
    case Collation::Binary: break;
  }
  return compareBytes(left, leftSize, right, rightSize);
}

// Compares instead of subtracting, since the difference of two 64-bit integers can overflow.
template <typename Number>
int threeWay(Number a, Number b) {
  if (a < b) return -1;
  if (b < a) return 1;
  return 0;
}

// The comparison itself, on the cells' value objects (read once per cell: every
// sqlite3_column_* call repeats the statement checks).
int compareCells(sqlite3_value* left, int leftClass, sqlite3_value* right, int rightClass, Collation collation) {
  const int leftRank = rankOf(leftClass);
  const int rightRank = rankOf(rightClass);
  if (leftRank != rightRank) return leftRank < rightRank ? -1 : 1;
  switch (leftRank) {
    case 1:
      // Two integers stay 64-bit: as doubles, 9007199254740993 and 9007199254740992 would become
      // equal.
      if (leftClass == SQLITE_INTEGER && rightClass == SQLITE_INTEGER)
        return threeWay(sqlite3_value_int64(left), sqlite3_value_int64(right));
      return threeWay(sqlite3_value_double(left), sqlite3_value_double(right));
    case 2: {
      // The text is fetched before its size because sqlite3_value_text may convert the encoding,
      // and the byte count must describe the converted text.
      const unsigned char* leftText = sqlite3_value_text(left);
      const std::size_t leftSize = static_cast<std::size_t>(sqlite3_value_bytes(left));
      const unsigned char* rightText = sqlite3_value_text(right);
      const std::size_t rightSize = static_cast<std::size_t>(sqlite3_value_bytes(right));
      return compareText(leftText, leftSize, rightText, rightSize, collation);
    }
    case 3: {
      const void* leftBlob = sqlite3_value_blob(left);
      const std::size_t leftSize = static_cast<std::size_t>(sqlite3_value_bytes(left));
      const void* rightBlob = sqlite3_value_blob(right);
      const std::size_t rightSize = static_cast<std::size_t>(sqlite3_value_bytes(right));
      return compareBytes(leftBlob, leftSize, rightBlob, rightSize);
    }
    // Two NULLs land here and tie, so they pair up in the merge.
    default: return 0;
  }
}

}  // namespace

int compareValues(const SqliteStatement& left, int leftColumn, const SqliteStatement& right, int rightColumn, Collation collation) {
  sqlite3_value* leftValue = sqlite3_column_value(left.get(), leftColumn);
  sqlite3_value* rightValue = sqlite3_column_value(right.get(), rightColumn);
  return compareCells(leftValue, sqlite3_value_type(leftValue), rightValue, sqlite3_value_type(rightValue), collation);
}

bool valuesEqual(const SqliteStatement& left, int leftColumn, const SqliteStatement& right, int rightColumn) {
  sqlite3_value* leftValue = sqlite3_column_value(left.get(), leftColumn);
  sqlite3_value* rightValue = sqlite3_column_value(right.get(), rightColumn);
  const int leftClass = sqlite3_value_type(leftValue);
  const int rightClass = sqlite3_value_type(rightValue);
  const bool leftNumeric = leftClass == SQLITE_INTEGER || leftClass == SQLITE_FLOAT;
  const bool rightNumeric = rightClass == SQLITE_INTEGER || rightClass == SQLITE_FLOAT;
  // Without this test a class mismatch would still be unequal by rank; returning here skips
  // reading the content.
  if (leftClass != rightClass && !(leftNumeric && rightNumeric)) return false;
  // Binary on purpose: 'Key' and 'key' can pair as NOCASE keys and still be reported as a changed
  // value.
  return compareCells(leftValue, leftClass, rightValue, rightClass, Collation::Binary) == 0;
}

}  // namespace zt::sqlite
