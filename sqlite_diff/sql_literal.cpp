/*
 * Turns SQLite cell values into SQL text. appendSqlLiteral looks at the storage class of the cell
 * and either writes the text itself or hands over to the real, text or blob helper, which append
 * to the caller's buffer. sqlLiteral and blobLiteral wrap the same helpers for callers that want a
 * separate string. ensureSemicolon stands apart and works on whole statements.
 */
#include "sqlite_diff/sql_literal.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace zt::sqlite {

namespace {

// Writes the high four bits first, so byte 0x3F becomes "3F". `bytes` may be null only when
// `length` is 0.
void appendBlobLiteral(std::string& out, const unsigned char* bytes, std::size_t length) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out.reserve(out.size() + 3 + 2 * length);
  out += "X'";
  for (std::size_t index = 0; index < length; ++index) {
    out.push_back(kDigits[bytes[index] >> 4]);
    out.push_back(kDigits[bytes[index] & 0x0F]);
  }
  out.push_back('\'');
}

void appendReal(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "'NaN'";
    return;
  }
  if (std::isinf(value)) {
    // Beyond the largest double, so SQLite reads these back as the infinities.
    out += value > 0 ? "9e999" : "-9e999";
    return;
  }
  // to_chars is printf's %.17g without its locale: a desktop locale with a decimal
  // comma must not change the script.
  char text[40];
  // 17 significant digits are enough to restore any double exactly: 0.1 is written as
  // 0.10000000000000001. 2.0 comes out as "2" and gains ".0" below, while 1e22 comes out as
  // "1e+22" and is already read as REAL.
  auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 17);
  std::string_view digits(text, static_cast<std::size_t>(result.ptr - text));
  out += digits;
  // A bare integer text would come back as INTEGER; the decimal point keeps it REAL.
  if (digits.find_first_of(".eE") == std::string_view::npos) out += ".0";
}

void appendText(std::string& out, const unsigned char* bytes, std::size_t length) {
  // Handled first because `bytes` may be null here, and memchr must not be given a null pointer.
  if (length == 0) {
    out += "''";
    return;
  }
  if (std::memchr(bytes, '\0', length) != nullptr) {
    // A quoted literal would end at the NUL byte; a blob cast keeps every byte.
    out += "CAST(";
    appendBlobLiteral(out, bytes, length);
    out += " AS TEXT)";
    return;
  }
  out.push_back('\'');
  // Doubling each quote keeps it inside the literal: O'Brien becomes 'O''Brien'.
  for (std::size_t index = 0; index < length; ++index) {
    if (bytes[index] == '\'') out.push_back('\'');
    out.push_back(static_cast<char>(bytes[index]));
  }
  out.push_back('\'');
}

}  // namespace

void appendSqlLiteral(std::string& out, const SqliteStatement& statement, int column) {
  sqlite3_stmt* handle = statement.get();
  switch (sqlite3_column_type(handle, column)) {
    case SQLITE_INTEGER: {
      // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run
      // out of room.
      char text[24];
      auto result = std::to_chars(text, text + sizeof text, sqlite3_column_int64(handle, column));
      out.append(text, result.ptr);
      return;
    }
    case SQLITE_FLOAT:
      appendReal(out, sqlite3_column_double(handle, column));
      return;
    case SQLITE_TEXT: {
      // The text must be fetched before its length: sqlite3_column_text may convert the cell to
      // UTF-8, and sqlite3_column_bytes then counts the converted bytes.
      const unsigned char* bytes = sqlite3_column_text(handle, column);
      std::size_t length = static_cast<std::size_t>(sqlite3_column_bytes(handle, column));
      appendText(out, bytes, bytes ? length : 0);
      return;
    }
    case SQLITE_BLOB: {
      // SQLite returns a null pointer for a zero-length blob; it is written as X'' and so stays
      // distinct from NULL.
      const void* bytes = sqlite3_column_blob(handle, column);
      std::size_t length = static_cast<std::size_t>(sqlite3_column_bytes(handle, column));
      appendBlobLiteral(out, static_cast<const unsigned char*>(bytes), bytes ? length : 0);
      return;
    }
    default:
      out += "NULL";
      return;
  }
}

std::string sqlLiteral(const SqliteStatement& statement, int column) {
  std::string literal;
  appendSqlLiteral(literal, statement, column);
  return literal;
}

std::string blobLiteral(const void* bytes, std::size_t length) {
  std::string literal;
  appendBlobLiteral(literal, static_cast<const unsigned char*>(bytes), bytes ? length : 0);
  return literal;
}

std::string ensureSemicolon(std::string_view statementText) {
  std::size_t end = statementText.size();
  auto isSpace = [](char character) {
    return character == ' ' || character == '\t' || character == '\n' || character == '\r' || character == '\v' ||
           character == '\f';
  };
  while (end > 0 && isSpace(statementText[end - 1])) --end;
  std::string terminated(statementText.substr(0, end));
  // back() is undefined on an empty string, hence the order of the tests. "SELECT 1 \n" becomes
  // "SELECT 1;", and text of white space alone becomes empty.
  if (!terminated.empty() && terminated.back() != ';') terminated.push_back(';');
  return terminated;
}

}  // namespace zt::sqlite
