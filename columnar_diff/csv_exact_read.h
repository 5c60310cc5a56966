// Reading a CSV file into a temporary table without losing a number. DuckDB's CSV reader
// types each column from a sample of its rows: it reads 20-digit integers as DOUBLE, so ids
// that differ only in their last digits would compare equal, and a value past the sample
// that does not fit the guess fails the whole read. The columns it guesses numeric are
// therefore read as text and typed from all of their values: BIGINT, HUGEINT or UHUGEINT
// when every value is an integer that fits, else DOUBLE when every value is a number a
// double gives back unchanged, else they stay text and are compared by their text.
#pragma once

#include <string>

#include "columnar_diff/columnar_session.h"

namespace zt::columnar {

// Creates (or replaces) the temporary table `copyName` from the CSV file whose reader path
// is the SQL literal `fileLiteral`; returns false and sets `error` when the file cannot be
// read.
bool readCsvExactly(const ColumnarSession& session, const std::string& fileLiteral, const std::string& copyName,
                    std::string& error);

}  // namespace zt::columnar
