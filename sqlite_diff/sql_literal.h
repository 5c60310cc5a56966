// SQL literals for values read from one SQLite database and written into statements for
// another: each literal reads back as the same value and storage class (integers stay
// integers, reals keep every digit, text keeps its bytes including NUL, blobs stay blobs).
// Pure functions of the statement's current row; never fail.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "sqlite_diff/sqlite_handles.h"

namespace zt::sqlite {

// The literal of cell `column` of the statement's current row.
std::string sqlLiteral(const SqliteStatement& statement, int column);
// Appends the literal to `out` (the row writers build long statements in one buffer).
void appendSqlLiteral(std::string& out, const SqliteStatement& statement, int column);

// X'..' with two upper-case hexadecimal digits per byte; X'' for no bytes.
std::string blobLiteral(const void* bytes, std::size_t length);

// The text with trailing white space removed and ";" appended unless it is empty or
// already ends with one.
std::string ensureSemicolon(std::string_view statementText);

}  // namespace zt::sqlite
