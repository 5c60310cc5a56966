// Layout helpers over raw document bytes: indentation of a line, shifting the indentation
// of continuation lines, the indentation step and line ending a document uses, and cutting
// text on a UTF-8 character boundary. Pure functions; no allocation beyond their results.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zt::json {

// The run of spaces and tabs that begins the line holding `offset` (at most 256 bytes).
std::string_view lineIndent(std::string_view text, std::uint64_t offset);

// `text` with every line after the first re-indented by `delta` characters: a negative
// delta removes up to -delta leading spaces or tabs, a positive one inserts spaces.
std::string reindent(std::string_view text, std::int64_t delta);

// The indentation step of a document: a tab, the shortest indentation seen in its first
// 64 KiB, or two spaces when no line is indented.
std::string indentUnit(std::string_view text);

// "\r\n" when the first line feed of `text` (of `fallback` when `text` has no line feed)
// follows a carriage return, else "\n".
std::string_view lineBreakOf(std::string_view text, std::string_view fallback);

// `text` with every line break written as `lineBreak` ("\n" or "\r\n"). Line breaks of JSON
// text stand only between tokens (strings hold them escaped), so this never changes a value.
std::string convertLineBreaks(std::string_view text, std::string_view lineBreak);

// The largest length <= `count` such that text[start, start + length) does not end inside
// a UTF-8 sequence; `count` when it already reaches the end of the text.
std::size_t utf8CutLength(std::string_view text, std::size_t start, std::size_t count);

}  // namespace zt::json
