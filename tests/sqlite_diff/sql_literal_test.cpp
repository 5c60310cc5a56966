// SQL literals: each value read from SQLite is written so that SQLite reads it back as the
// same storage class and bytes; CREATE texts are terminated exactly once.
#include <gtest/gtest.h>

#include <cstring>

#include "sqlite_diff/sql_literal.h"
#include "sqlite_diff/sqlite_handles.h"

namespace zt::sqlite {
namespace {

// Checks that a value rendered as an SQL literal survives the way back through SQLite, and that
// blob literals and statement endings are spelled exactly. The main test selects an expression
// from an in-memory database, renders the cell with sqlLiteral, selects that literal again and
// compares both cells through cellIdentity. The open error is dropped here, so a caller has to
// test the returned connection before using it.
SqliteConnection memoryDatabase() {
  std::string error;
  return SqliteConnection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, error, "no memory db");
}

// Storage class and raw bytes of a cell, the identity a literal must keep.
std::pair<int, std::string> cellIdentity(const SqliteStatement& statement, int column) {
  // The type is read before the value, because SQLite leaves it undefined once an accessor has
  // converted the cell.
  int type = statement.columnType(column);
  sqlite3_stmt* handle = statement.get();
  switch (type) {
    case SQLITE_INTEGER: return {type, std::to_string(sqlite3_column_int64(handle, column))};
    case SQLITE_FLOAT: {
      double value = sqlite3_column_double(handle, column);
      // Doubles are compared by their bits, since -0.0 == 0.0 holds and would hide a lost sign.
      std::string bits(sizeof value, '\0');
      std::memcpy(bits.data(), &value, sizeof value);
      return {type, bits};
    }
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
      const void* bytes = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(handle, column))
                                              : sqlite3_column_blob(handle, column);
      // The size is asked for after the text or blob pointer, the order SQLite recommends, and it
      // counts embedded zero bytes: X'610062' as text gives 3. A zero-length blob has a null
      // pointer, which becomes an empty string below.
      int size = sqlite3_column_bytes(handle, column);
      return {type, bytes ? std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(size)) : ""};
    }
    default: return {type, ""};
  }
}

struct LiteralCase {
  std::string expression;  // SQL that yields the value
  std::string literal;     // expected literal
  int storageClass;
};

TEST(SqlLiteral, RendersAndReadsBackTheSameValue) {
  // Reals carry 17 significant digits, enough to restore the same double, and keep ".0" or an
  // exponent so they are not read as integers. Infinity is written as 9e999, which overflows on
  // reading. Text with a zero byte goes through a CAST from a blob.
  const std::vector<LiteralCase> cases = {
      {"-42", "-42", SQLITE_INTEGER},
      {"9223372036854775807", "9223372036854775807", SQLITE_INTEGER},
      {"-9223372036854775807 - 1", "-9223372036854775808", SQLITE_INTEGER},
      {"1.0", "1.0", SQLITE_FLOAT},
      {"3.0", "3.0", SQLITE_FLOAT},
      {"0.1", "0.10000000000000001", SQLITE_FLOAT},
      {"1e20", "1e+20", SQLITE_FLOAT},
      {"1e-7", "9.9999999999999995e-08", SQLITE_FLOAT},
      {"-0.0", "-0.0", SQLITE_FLOAT},
      {"1.7976931348623157e308", "1.7976931348623157e+308", SQLITE_FLOAT},
      {"9e999", "9e999", SQLITE_FLOAT},
      {"-9e999", "-9e999", SQLITE_FLOAT},
      {"''", "''", SQLITE_TEXT},
      {"'O''Brien'", "'O''Brien'", SQLITE_TEXT},
      {"'línea\nnueva'", "'línea\nnueva'", SQLITE_TEXT},
      {"CAST(X'610062' AS TEXT)", "CAST(X'610062' AS TEXT)", SQLITE_TEXT},
      {"X'00FF'", "X'00FF'", SQLITE_BLOB},
      {"X''", "X''", SQLITE_BLOB},
      {"NULL", "NULL", SQLITE_NULL},
  };
  SqliteConnection db = memoryDatabase();
  ASSERT_TRUE(db);
  for (const LiteralCase& testCase : cases) {
    SCOPED_TRACE(testCase.expression);
    SqliteStatement original = SqliteStatement::prepare(db, "SELECT " + testCase.expression);
    ASSERT_TRUE(original);
    ASSERT_EQ(original.step(), SQLITE_ROW);
    ASSERT_EQ(original.columnType(0), testCase.storageClass);
    std::string literal = sqlLiteral(original, 0);
    EXPECT_EQ(literal, testCase.literal);
    // A second statement is used so that the original stays on its row and both cells can be
    // compared.
    SqliteStatement readBack = SqliteStatement::prepare(db, "SELECT " + literal);
    ASSERT_TRUE(readBack) << db.errorMessage();
    ASSERT_EQ(readBack.step(), SQLITE_ROW);
    EXPECT_EQ(cellIdentity(readBack, 0), cellIdentity(original, 0));
  }
}

TEST(SqlLiteral, BlobLiteralSpellsEveryByte) {
  // Lengths are given explicitly because a zero byte would otherwise end the string early.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {std::string(), "X''"},
      {std::string("\x00\xFF", 2), "X'00FF'"},
      {std::string("\x01\xAB\x7f\x10", 4), "X'01AB7F10'"},
  };
  for (const auto& [bytes, literal] : cases) {
    EXPECT_EQ(blobLiteral(bytes.data(), bytes.size()), literal);
  }
  EXPECT_EQ(blobLiteral(nullptr, 0), "X''");
}

TEST(SqlLiteral, EnsureSemicolonTerminatesOnce) {
  // Trailing whitespace goes before the semicolon is added, and blank text stays empty instead of
  // turning into a lone semicolon. A zero byte is not whitespace, so "x\0" grows from 2 bytes to
  // 3.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"CREATE TABLE t(a)", "CREATE TABLE t(a);"},
      {"CREATE TABLE t(a);", "CREATE TABLE t(a);"},
      {"CREATE TABLE t(a) \t\r\n\v\f", "CREATE TABLE t(a);"},
      {"CREATE TABLE t(a);\n", "CREATE TABLE t(a);"},
      {"", ""},
      {" \n ", ""},
      {std::string("x\0", 2), std::string("x\0;", 3)},
  };
  for (const auto& [text, terminated] : cases) {
    EXPECT_EQ(ensureSemicolon(text), terminated) << text;
  }
}

}  // namespace
}  // namespace zt::sqlite
