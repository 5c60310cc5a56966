#include "sqlite_diff/value_compare.h"

#include <algorithm>
#include <cstring>

namespace zt::sqlite {

namespace {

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
int bySize(std::size_t sizeA, std::size_t sizeB) {
  if (sizeA == sizeB) return 0;
  return sizeA < sizeB ? -1 : 1;
}

int compareBytes(const void* a, std::size_t sizeA, const void* b, std::size_t sizeB) {
  const std::size_t common = std::min(sizeA, sizeB);
  if (common > 0 && a && b) {
    int result = std::memcmp(a, b, common);
    if (result != 0) return result < 0 ? -1 : 1;
  }
  return bySize(sizeA, sizeB);
}

unsigned char foldedByte(unsigned char byte) {
  return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

int compareFolded(const unsigned char* a, std::size_t sizeA, const unsigned char* b, std::size_t sizeB) {
  const std::size_t common = std::min(sizeA, sizeB);
  for (std::size_t index = 0; index < common; ++index) {
    const unsigned char left = foldedByte(a[index]);
    const unsigned char right = foldedByte(b[index]);
    if (left != right) return left < right ? -1 : 1;
  }
  return bySize(sizeA, sizeB);
}

std::size_t withoutTrailingSpaces(const unsigned char* text, std::size_t size) {
  while (size > 0 && text[size - 1] == ' ') --size;
  return size;
}

int compareText(const unsigned char* a, std::size_t sizeA, const unsigned char* b, std::size_t sizeB,
                Collation collation) {
  switch (collation) {
    case Collation::NoCase: return compareFolded(a, sizeA, b, sizeB);
    case Collation::Rtrim:
      return compareBytes(a, withoutTrailingSpaces(a, sizeA), b, withoutTrailingSpaces(b, sizeB));
    case Collation::Binary: break;
  }
  return compareBytes(a, sizeA, b, sizeB);
}

template <typename Number>
int threeWay(Number a, Number b) {
  if (a < b) return -1;
  if (b < a) return 1;
  return 0;
}

// The comparison itself, on the cells' value objects (read once per cell: every
// sqlite3_column_* call repeats the statement checks).
int compareCells(sqlite3_value* a, int classA, sqlite3_value* b, int classB, Collation collation) {
  const int rankA = rankOf(classA);
  const int rankB = rankOf(classB);
  if (rankA != rankB) return rankA < rankB ? -1 : 1;
  switch (rankA) {
    case 1:
      if (classA == SQLITE_INTEGER && classB == SQLITE_INTEGER)
        return threeWay(sqlite3_value_int64(a), sqlite3_value_int64(b));
      return threeWay(sqlite3_value_double(a), sqlite3_value_double(b));
    case 2: {
      const unsigned char* textA = sqlite3_value_text(a);
      const std::size_t sizeA = static_cast<std::size_t>(sqlite3_value_bytes(a));
      const unsigned char* textB = sqlite3_value_text(b);
      const std::size_t sizeB = static_cast<std::size_t>(sqlite3_value_bytes(b));
      return compareText(textA, sizeA, textB, sizeB, collation);
    }
    case 3: {
      const void* blobA = sqlite3_value_blob(a);
      const std::size_t sizeA = static_cast<std::size_t>(sqlite3_value_bytes(a));
      const void* blobB = sqlite3_value_blob(b);
      const std::size_t sizeB = static_cast<std::size_t>(sqlite3_value_bytes(b));
      return compareBytes(blobA, sizeA, blobB, sizeB);
    }
    default: return 0;
  }
}

}  // namespace

int compareValues(const SqliteStatement& a, int columnA, const SqliteStatement& b, int columnB, Collation collation) {
  sqlite3_value* valueA = sqlite3_column_value(a.get(), columnA);
  sqlite3_value* valueB = sqlite3_column_value(b.get(), columnB);
  return compareCells(valueA, sqlite3_value_type(valueA), valueB, sqlite3_value_type(valueB), collation);
}

bool valuesEqual(const SqliteStatement& a, int columnA, const SqliteStatement& b, int columnB) {
  sqlite3_value* valueA = sqlite3_column_value(a.get(), columnA);
  sqlite3_value* valueB = sqlite3_column_value(b.get(), columnB);
  const int classA = sqlite3_value_type(valueA);
  const int classB = sqlite3_value_type(valueB);
  const bool numericA = classA == SQLITE_INTEGER || classA == SQLITE_FLOAT;
  const bool numericB = classB == SQLITE_INTEGER || classB == SQLITE_FLOAT;
  if (classA != classB && !(numericA && numericB)) return false;
  return compareCells(valueA, classA, valueB, classB, Collation::Binary) == 0;
}

}  // namespace zt::sqlite
