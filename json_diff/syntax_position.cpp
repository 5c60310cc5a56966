#include "json_diff/syntax_position.h"

#include <algorithm>
#include <vector>

namespace zt::json {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// A string byte that needs no look: printable ASCII other than the quote and the backslash.
bool isPlainStringByte(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

// Each scanner reads one token from `at` and returns one past its end, or sets `bad` to the
// first byte that cannot belong to it.
class TokenScanner {
 public:
  explicit TokenScanner(std::string_view text) : text(text) {}

  std::size_t literal(std::size_t at, std::string_view word, std::size_t& bad) const {
    for (std::size_t i = 0; i < word.size(); ++i) {
      if (at + i == text.size() || text[at + i] != word[i]) {
        bad = at + i;
        return 0;
      }
    }
    return at + word.size();
  }

  // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?; what may follow is the caller's concern
  // ("01" is the number 0 followed by a bad byte).
  std::size_t number(std::size_t at, std::size_t& bad) const {
    std::size_t p = at;
    if (p < text.size() && text[p] == '-') ++p;
    if (p < text.size() && text[p] == '0') {
      ++p;
    } else if (!digitsFrom(p, bad)) {
      return 0;
    }
    if (p < text.size() && text[p] == '.' && !digitsFrom(++p, bad)) return 0;
    if (p < text.size() && (text[p] == 'e' || text[p] == 'E')) {
      ++p;
      if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
      if (!digitsFrom(p, bad)) return 0;
    }
    return p;
  }

  // From the opening quote: escapes (surrogates in pairs), no control characters, and
  // well-formed UTF-8 (no overlong forms, no encoded surrogates, nothing above U+10FFFF).
  std::size_t string(std::size_t at, std::size_t& bad) const {
    std::size_t p = at + 1;
    for (;;) {
      // Plain bytes, most of any string, are passed over in a tight loop.
      while (p < text.size() && isPlainStringByte(static_cast<unsigned char>(text[p]))) ++p;
      if (p == text.size()) return fail(p, bad);
      const auto c = static_cast<unsigned char>(text[p]);
      if (c == '"') return p + 1;
      if (c < 0x20) return fail(p, bad);
      if (c == '\\') {
        p = escape(p, bad);
      } else if (c >= 0x80) {
        p = utf8(p, bad);
      } else {
        ++p;
      }
      if (p == 0) return 0;
    }
  }

 private:
  static std::size_t fail(std::size_t at, std::size_t& bad) {
    bad = at;
    return 0;
  }

  // One digit or more from p; p moves past them.
  bool digitsFrom(std::size_t& p, std::size_t& bad) const {
    if (p == text.size() || !isDigit(text[p])) {
      bad = p;
      return false;
    }
    while (p < text.size() && isDigit(text[p])) ++p;
    return true;
  }

  // The value of \uXXXX at p (the backslash), or a value above 0xFFFF with `bad` set.
  std::uint32_t unicodeEscape(std::size_t p, std::size_t& bad) const {
    std::uint32_t value = 0;
    for (std::size_t i = p + 2; i < p + 6; ++i) {
      if (i == text.size() || !isHex(text[i])) {
        bad = i;
        return 0x10000;
      }
      const char h = text[i];
      value = value * 16 + static_cast<std::uint32_t>(isDigit(h) ? h - '0' : (h | 0x20) - 'a' + 10);
    }
    return value;
  }

  std::size_t escape(std::size_t p, std::size_t& bad) const {
    if (p + 1 == text.size()) return fail(p + 1, bad);
    const char kind = text[p + 1];
    if (kind != 'u') {
      if (std::string_view("\"\\/bfnrt").find(kind) == std::string_view::npos) return fail(p + 1, bad);
      return p + 2;
    }
    const std::uint32_t unit = unicodeEscape(p, bad);
    if (unit > 0xFFFF) return 0;
    // A low half alone: its third digit (c to f) is the first that cannot be.
    if (unit >= 0xDC00 && unit <= 0xDFFF) return fail(p + 3, bad);
    if (unit < 0xD800 || unit > 0xDBFF) return p + 6;
    // A high half must be followed at once by an escaped low half, \uDC00 to \uDFFF.
    const std::size_t low = p + 6;
    const auto byteIs = [&](std::size_t at, std::string_view allowed) {
      return at < text.size() && allowed.find(text[at]) != std::string_view::npos;
    };
    if (!byteIs(low, "\\")) return fail(low, bad);
    if (!byteIs(low + 1, "u")) return fail(low + 1, bad);
    if (!byteIs(low + 2, "dD")) return fail(low + 2, bad);
    if (!byteIs(low + 3, "cdefCDEF")) return fail(low + 3, bad);
    if (unicodeEscape(low, bad) > 0xFFFF) return 0;
    return low + 6;
  }

  std::size_t utf8(std::size_t p, std::size_t& bad) const {
    const auto lead = static_cast<unsigned char>(text[p]);
    // The range of the first continuation byte narrows for the leads that would otherwise
    // allow overlong forms (E0, F0), surrogates (ED) or code points past U+10FFFF (F4).
    std::size_t continuations = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      continuations = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      continuations = 2;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      continuations = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return fail(p, bad);
    }
    for (std::size_t i = 1; i <= continuations; ++i) {
      if (p + i == text.size()) return fail(p + i, bad);
      const auto c = static_cast<unsigned char>(text[p + i]);
      if (c < low || c > high) return fail(p + i, bad);
      low = 0x80;
      high = 0xBF;
    }
    return p + 1 + continuations;
  }

  std::string_view text;
};

}  // namespace

std::optional<std::uint64_t> firstBadByte(std::string_view text, std::size_t from, bool asStream) {
  // What the next token may be: a value, the first element or ']', the first key or '}', a
  // key, the colon after it, or what follows a value (',' or a closing bracket, another
  // record in a stream, nothing after a document's root).
  enum class Next { Value, ElementOrClose, KeyOrClose, Key, Colon, AfterValue };
  const TokenScanner scanner(text);
  std::vector<char> open;  // the open containers' brackets, innermost last
  Next next = Next::Value;
  std::size_t at = from;
  std::size_t bad = 0;
  for (;;) {
    while (at < text.size() && isSpace(text[at])) ++at;
    if (at == text.size()) {
      const bool complete = open.empty() && (next == Next::AfterValue || (asStream && next == Next::Value));
      if (complete) return std::nullopt;
      return text.size();
    }
    const char c = text[at];
    switch (next) {
      case Next::AfterValue:
        if (open.empty()) {
          if (!asStream) return at;
          next = Next::Value;
          continue;
        }
        if (c == ',') {
          next = open.back() == '[' ? Next::Value : Next::Key;
        } else if (c == (open.back() == '[' ? ']' : '}')) {
          open.pop_back();
        } else {
          return at;
        }
        ++at;
        continue;
      case Next::Colon:
        if (c != ':') return at;
        ++at;
        next = Next::Value;
        continue;
      case Next::KeyOrClose:
      case Next::Key:
        if (next == Next::KeyOrClose && c == '}') {
          open.pop_back();
          ++at;
          next = Next::AfterValue;
          continue;
        }
        if (c != '"') return at;
        at = scanner.string(at, bad);
        if (at == 0) return bad;
        next = Next::Colon;
        continue;
      case Next::ElementOrClose:
        if (c == ']') {
          open.pop_back();
          ++at;
          next = Next::AfterValue;
          continue;
        }
        [[fallthrough]];
      case Next::Value:
        if (c == '{' || c == '[') {
          open.push_back(c);
          ++at;
          next = c == '{' ? Next::KeyOrClose : Next::ElementOrClose;
          continue;
        }
        if (c == '"') {
          at = scanner.string(at, bad);
        } else if (c == '-' || isDigit(c)) {
          at = scanner.number(at, bad);
        } else if (c == 't') {
          at = scanner.literal(at, "true", bad);
        } else if (c == 'f') {
          at = scanner.literal(at, "false", bad);
        } else if (c == 'n') {
          at = scanner.literal(at, "null", bad);
        } else {
          return at;
        }
        if (at == 0) return bad;
        next = Next::AfterValue;
        continue;
    }
  }
}

std::string describePosition(std::string_view text, std::uint64_t offset, std::size_t bomLength) {
  const std::size_t end = static_cast<std::size_t>(std::min<std::uint64_t>(offset, text.size()));
  const std::string_view before = text.substr(0, end);
  const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t lastFeed = before.rfind('\n');
  const std::size_t lineStart = lastFeed == std::string_view::npos ? std::min(bomLength, end) : lastFeed + 1;
  std::size_t column = 1;
  for (std::size_t i = lineStart; i < end; ++i) {
    column += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 ? 1 : 0;
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column) + " (byte " + std::to_string(offset) +
         ")";
}

std::optional<std::string> describeFirstBadByte(std::string_view text, std::size_t from, bool asStream,
                                                std::size_t bomLength) {
  const std::optional<std::uint64_t> bad = firstBadByte(text, from, asStream);
  if (!bad) return std::nullopt;
  return describePosition(text, *bad, bomLength);
}

}  // namespace zt::json
