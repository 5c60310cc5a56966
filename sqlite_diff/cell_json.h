// JSON forms of result cells: `cellJson` for display (integers beyond 2^53 and non-finite
// reals as strings, blobs as a short hex summary), and the row-key text stored in the diff
// store, which must find the row again and so never loses a value.
#pragma once

#include <optional>
#include <string>

#include "protocol/protocol.h"
#include "sqlite_diff/sqlite_handles.h"

namespace zt::sqlite {

Json cellJson(const SqliteStatement& statement, int column);

// Compact JSON array of `keyCount` cells starting at `firstColumn`. Cells whose display
// form is lossy (blobs, integers beyond 2^53, non-finite reals, text that is not UTF-8)
// are written as one-member objects ({"blob": hex}, {"integer": digits}, {"real": text},
// {"text": hex}) so that bindRowKey binds the very same value.
std::string renderKey(const SqliteStatement& statement, int firstColumn, int keyCount);

// A name from a database (table, view) as JSON: the text itself when it is valid UTF-8,
// else {"text": hex} as for key cells, so that a name that is not UTF-8 comes back from
// the page byte for byte.
Json textJson(const std::string& text);
// The bytes of a textJson form; nothing for any other JSON value.
std::optional<std::string> textFromJson(const Json& value);

// Binds the elements of a renderKey text to parameters 1, 2, ...; returns false when the
// text is not a JSON array.
bool bindRowKey(SqliteStatement& statement, const std::string& keyText);

}  // namespace zt::sqlite
