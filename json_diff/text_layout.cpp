/*
 * Detects how a text is laid out (a line's indentation, its indent step, its line breaks) and
 * reshapes text to a given layout. Detection looks only at bytes, without parsing, and settles for
 * a bounded stretch or the first line feed. Rewritten text comes back as a new string, while a
 * line's indent is a view into the caller's text and must not outlive it.
 */
#include "json_diff/text_layout.h"

#include <algorithm>

namespace zt::json {

namespace {
constexpr std::size_t kLongestIndent = 256;
constexpr std::size_t kIndentUnitWindow = 65536;

bool isIndentByte(char c) { return c == ' ' || c == '\t'; }
bool isContinuationByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x80 && byte <= 0xBF;
}
}  // namespace

std::string_view lineIndent(std::string_view text, std::uint64_t offset) {
  const std::size_t limit = static_cast<std::size_t>(std::min<std::uint64_t>(offset, text.size()));
  // rfind includes its start position, so the search begins one byte earlier: a line feed at the
  // offset itself ends the line wanted. At 0 the subtraction would wrap and search the whole text.
  const std::size_t lastBreak = limit == 0 ? std::string_view::npos : text.rfind('\n', limit - 1);
  const std::size_t lineStart = lastBreak == std::string_view::npos ? 0 : lastBreak + 1;
  std::size_t end = lineStart;
  while (end < text.size() && end - lineStart < kLongestIndent && isIndentByte(text[end])) ++end;
  return text.substr(lineStart, end - lineStart);
}

std::string reindent(std::string_view text, std::int64_t delta) {
  if (delta == 0 || text.find('\n') == std::string_view::npos) return std::string(text);
  std::string result;
  result.reserve(text.size() + (delta > 0 ? static_cast<std::size_t>(delta) * 16 : 0));
  std::size_t position = 0;
  while (true) {
    const std::size_t lineBreak = text.find('\n', position);
    if (lineBreak == std::string_view::npos) {
      result.append(text.substr(position));
      break;
    }
    result.append(text.substr(position, lineBreak + 1 - position));
    position = lineBreak + 1;
    // The first line has been passed over unchanged. A negative delta removes at most that many
    // bytes, a tab counting as one, and stops early at content; a positive one also pads blank
    // lines.
    if (delta < 0) {
      std::int64_t removable = -delta;
      while (removable > 0 && position < text.size() && isIndentByte(text[position])) {
        ++position;
        --removable;
      }
    } else {
      result.append(static_cast<std::size_t>(delta), ' ');
    }
  }
  return result;
}

std::string indentUnit(std::string_view text) {
  const std::string_view window = text.substr(0, std::min(text.size(), kIndentUnitWindow));
  std::string_view shortest;
  std::size_t position = window.find('\n');
  while (position != std::string_view::npos) {
    const std::size_t lineStart = position + 1;
    std::size_t end = lineStart;
    while (end < window.size() && isIndentByte(window[end])) ++end;
    const bool followedByContent = end < window.size() && window[end] != '\r' && window[end] != '\n';
    // Blank lines do not count, nor does a line whose indent runs into the window's end, as its
    // full width is unknown. Indents of 4 and 2 spaces give 2; one tab-led line decides at once.
    if (end > lineStart && followedByContent) {
      if (window[lineStart] == '\t') return "\t";
      if (shortest.empty() || end - lineStart < shortest.size()) shortest = window.substr(lineStart, end - lineStart);
    }
    position = window.find('\n', lineStart);
  }
  return shortest.empty() ? std::string("  ") : std::string(shortest);
}

std::string_view lineBreakOf(std::string_view text, std::string_view fallback) {
  std::string_view source = text.find('\n') == std::string_view::npos ? fallback : text;
  const std::size_t lineFeed = source.find('\n');
  if (lineFeed != std::string_view::npos && lineFeed > 0 && source[lineFeed - 1] == '\r') return "\r\n";
  return "\n";
}

std::string convertLineBreaks(std::string_view text, std::string_view lineBreak) {
  std::string result;
  result.reserve(text.size() + (lineBreak.size() > 1 ? text.size() / 16 : 0));
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A carriage return without a line feed after it is kept as an ordinary byte.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;  // written with its line feed
    if (text[i] == '\n') {
      result.append(lineBreak);
    } else {
      result.push_back(text[i]);
    }
  }
  return result;
}

std::size_t utf8CutLength(std::string_view text, std::size_t start, std::size_t count) {
  if (start >= text.size()) return 0;
  std::size_t length = std::min(count, text.size() - start);
  if (start + length >= text.size()) return length;
  std::size_t steps = 0;
  // Steps back while the first byte left out continues a character. For "aé" (61 C3 A9) and count
  // 2, that byte is A9, so the cut falls to 1. The result can be 0 with text remaining, when count
  // is less than the first character's length.
  while (length > 0 && steps < count && isContinuationByte(text[start + length])) {
    --length;
    ++steps;
  }
  return length;
}

}  // namespace zt::json
