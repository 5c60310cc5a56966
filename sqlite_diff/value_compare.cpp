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

int compareBytes(const void* a, std::size_t sizeA, const void* b, std::size_t sizeB) {
  const std::size_t common = std::min(sizeA, sizeB);
  if (common > 0 && a && b) {
    int result = std::memcmp(a, b, common);
    if (result != 0) return result < 0 ? -1 : 1;
  }
  if (sizeA == sizeB) return 0;
  return sizeA < sizeB ? -1 : 1;
}

template <typename Number>
int threeWay(Number a, Number b) {
  if (a < b) return -1;
  if (b < a) return 1;
  return 0;
}

// The comparison itself, for callers that already read both storage classes.
int compareWithClasses(const SqliteStatement& a, int columnA, int classA, const SqliteStatement& b, int columnB,
                       int classB) {
  const int rankA = rankOf(classA);
  const int rankB = rankOf(classB);
  if (rankA != rankB) return rankA < rankB ? -1 : 1;
  switch (rankA) {
    case 1:
      if (classA == SQLITE_INTEGER && classB == SQLITE_INTEGER)
        return threeWay(a.columnInt64(columnA), b.columnInt64(columnB));
      return threeWay(a.columnDouble(columnA), b.columnDouble(columnB));
    case 2: {
      const unsigned char* textA = sqlite3_column_text(a.get(), columnA);
      const std::size_t sizeA = static_cast<std::size_t>(sqlite3_column_bytes(a.get(), columnA));
      const unsigned char* textB = sqlite3_column_text(b.get(), columnB);
      const std::size_t sizeB = static_cast<std::size_t>(sqlite3_column_bytes(b.get(), columnB));
      return compareBytes(textA, sizeA, textB, sizeB);
    }
    case 3: {
      const void* blobA = sqlite3_column_blob(a.get(), columnA);
      const std::size_t sizeA = static_cast<std::size_t>(sqlite3_column_bytes(a.get(), columnA));
      const void* blobB = sqlite3_column_blob(b.get(), columnB);
      const std::size_t sizeB = static_cast<std::size_t>(sqlite3_column_bytes(b.get(), columnB));
      return compareBytes(blobA, sizeA, blobB, sizeB);
    }
    default: return 0;
  }
}

}  // namespace

int compareValues(const SqliteStatement& a, int columnA, const SqliteStatement& b, int columnB) {
  return compareWithClasses(a, columnA, a.columnType(columnA), b, columnB, b.columnType(columnB));
}

bool valuesEqual(const SqliteStatement& a, int columnA, const SqliteStatement& b, int columnB) {
  const int classA = a.columnType(columnA);
  const int classB = b.columnType(columnB);
  const bool numericA = classA == SQLITE_INTEGER || classA == SQLITE_FLOAT;
  const bool numericB = classB == SQLITE_INTEGER || classB == SQLITE_FLOAT;
  if (classA != classB && !(numericA && numericB)) return false;
  return compareWithClasses(a, columnA, classA, b, columnB, classB) == 0;
}

}  // namespace zt::sqlite
