// Where a text stops being JSON, for the messages of a failed parse: the first byte that no
// valid text could have at its place, and its line and column. Pure reads of the text, once
// from end to end and without recursion, so any nesting depth costs one byte per level.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zt::json {

// Offset in `text` of the first bad byte at or after `from` (the text's length when it ends
// too soon); nothing when text[from, end) is JSON. asStream accepts any number of values
// separated by white space (the records of a stream), otherwise exactly one value.
std::optional<std::uint64_t> firstBadByte(std::string_view text, std::size_t from, bool asStream);

// "line 2, column 9 (byte 15)" for an offset of `text`: lines counted from 1 at line feeds,
// columns from 1 in characters (a byte-order mark of `bomLength` bytes is none), the byte
// offset from the file's first byte.
std::string describePosition(std::string_view text, std::uint64_t offset, std::size_t bomLength);

// describePosition of the first bad byte at or after `from`; nothing when there is none
// (the parser failed on a limit, or on what the grammar allows).
std::optional<std::string> describeFirstBadByte(std::string_view text, std::size_t from, bool asStream,
                                                std::size_t bomLength);

}  // namespace zt::json
