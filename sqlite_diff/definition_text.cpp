/*
 * Reduces CREATE text to a token string in one left-to-right pass and compares two such strings.
 * normalizedDefinition picks a branch by the character at the current position; each branch moves
 * the position forward by at least one, so the loop ends on any input. Tokens from all branches go
 * through one lambda, which alone decides the spacing.
 */
#include "sqlite_diff/definition_text.h"

#include "sqlite_diff/schema_loader.h"
#include "text/ascii_case.h"
#include "text/sql_quoting.h"

namespace zt::sqlite {

namespace {

bool isSpace(char character) {
  return character == ' ' || character == '\t' || character == '\n' || character == '\r' || character == '\f' ||
         character == '\v';
}

// Letters, digits, "_", "$" and every byte of a multi-byte UTF-8 character, as SQLite's
// tokenizer reads an identifier or a number.
bool isWordByte(char character) {
  // Plain char may be signed, which would make UTF-8 bytes negative and fail the 0x80 test.
  const auto byte = static_cast<unsigned char>(character);
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
         byte == '_' || byte == '$' || byte >= 0x80;
}

// The position after a quoted token opened at `start` and closed by `close`; a doubled
// closing character stands for itself. `content` receives the text between the quotes.
std::size_t readQuoted(std::string_view text, std::size_t start, char close, bool doubledEscapes,
                       std::string& content) {
  std::size_t position = start + 1;
  content.clear();
  while (position < text.size()) {
    if (text[position] != close) {
      content += text[position++];
      continue;
    }
    // For 'it''s' the inner pair adds one quote to content and reading goes on; with
    // doubledEscapes false the first closing character ends the token.
    if (doubledEscapes && position + 1 < text.size() && text[position + 1] == close) {
      content += close;
      position += 2;
      continue;
    }
    return position + 1;
  }
  return position;
}

}  // namespace

std::string normalizedDefinition(std::string_view text) {
  std::string normalized;
  std::string content;
  auto append = [&normalized](std::string_view token) {
    if (!normalized.empty()) normalized += ' ';
    normalized += token;
  };
  std::size_t position = 0;
  while (position < text.size()) {
    const char character = text[position];
    if (isSpace(character)) {
      ++position;
    } else if (text.substr(position, 2) == "--") {
      const std::size_t end = text.find('\n', position);
      position = end == std::string_view::npos ? text.size() : end + 1;
    } else if (text.substr(position, 2) == "/*") {
      const std::size_t end = text.find("*/", position + 2);
      position = end == std::string_view::npos ? text.size() : end + 2;
    } else if (character == '\'') {
      // Only the end position matters here: the raw slice is kept, quotes and doubled quotes
      // included, so literals stay case-sensitive.
      const std::size_t end = readQuoted(text, position, '\'', true, content);
      append(text.substr(position, end - position));
      position = end;
    } else if (character == '"' || character == '`' || character == '[') {
      const char close = character == '[' ? ']' : character;
      // A bracketed name has no escape for ], unlike the other two quote styles.
      position = readQuoted(text, position, close, close != ']', content);
      append(text::quoteIdentifier(text::lowerAscii(content)));
    } else if (isWordByte(character)) {
      const std::size_t start = position;
      while (position < text.size() && isWordByte(text[position])) ++position;
      // Keywords and numbers come through here as well, so 1.5 gives the three tokens "1" . "5".
      append(text::quoteIdentifier(text::lowerAscii(std::string(text.substr(start, position - start)))));
    } else {
      // Operators are split into single characters: || becomes | |.
      append(text.substr(position, 1));
      ++position;
    }
  }
  return normalized;
}

bool definitionsDiffer(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  // Two absent texts count as equal, one absent text as a difference.
  if (!a || !b) return a.has_value() != b.has_value();
  // Equal raw texts skip both normalisations.
  return *a != *b && normalizedDefinition(*a) != normalizedDefinition(*b);
}

}  // namespace zt::sqlite
