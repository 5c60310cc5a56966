// Reading a CSV file into a temporary table without losing a number. DuckDB's CSV reader
// types each column from a sample of its rows: it reads 20-digit integers as DOUBLE, so ids
// that differ only in their last digits would compare equal; past the sample it rounds
// "1.5" into a column guessed BIGINT, and a value too big for it fails the whole read. The
// columns it guesses numeric are therefore read as text, measured over all of their values,
// and then typed: BIGINT, HUGEINT or UHUGEINT when every value is an integer that fits,
// else DOUBLE when every value is a number a double gives back unchanged, else they stay
// text and are compared by their text. A file whose other columns (dates, times, truth
// values) hold a value past the sample that the guessed type cannot take is read again
// with its types guessed from every row.
#pragma once

#include <string>
#include <vector>

#include "columnar_diff/columnar_session.h"

namespace zt::columnar {

// A column the reader guessed numeric, still text, with what its values need.
struct CsvNumberColumn {
  std::string name;
  std::string guessedType;  // the reader's guess, kept when the column holds no value
  int need = 0;             // see csv_exact_read.cpp
  bool negative = false;    // some value has a '-'
};

// Creates (or replaces) the temporary table `copyName` from the CSV file whose reader path
// is the SQL literal `fileLiteral`, its numeric-looking columns as text, and measures those
// into `numbers`; returns false and sets `error` when the file cannot be read.
bool readCsvAsText(const ColumnarSession& session, const std::string& fileLiteral, const std::string& copyName,
                   std::vector<CsvNumberColumn>& numbers, std::string& error);

// Gives the measured columns of `copyName` their types. `otherSide` (may be null) holds the
// other file's measures when both sides are CSV: a column measured on both takes the type
// that holds both sides' values, so "5" on one side and "5" on the other stay equal when
// only one side also holds "1.5".
bool typeCsvNumbers(const ColumnarSession& session, const std::string& copyName,
                    const std::vector<CsvNumberColumn>& numbers, const std::vector<CsvNumberColumn>* otherSide,
                    std::string& error);

}  // namespace zt::columnar
