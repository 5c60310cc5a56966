#include "json_diff/number_text.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace zt::json {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Power of ten of the first significant digit of a valid number text: 2 for "123", -3 for
// "0.00123", 10 for "1e10"; the exponent saturates so that no text can overflow it. A text
// with no significant digit (a zero) gives the lowest value.
std::int64_t decimalMagnitude(std::string_view text) {
  constexpr std::int64_t kSaturated = std::int64_t{1} << 40;
  std::size_t at = text.size() > 0 && text[0] == '-' ? 1 : 0;
  std::int64_t magnitude = 0;
  bool found = false;
  std::int64_t integerDigits = 0;
  for (; at < text.size() && isDigit(text[at]); ++at) {
    if (!found && text[at] != '0') found = true;
    if (found) ++integerDigits;
  }
  if (found) {
    magnitude = integerDigits - 1;
  } else if (at < text.size() && text[at] == '.') {
    std::int64_t zeros = 0;
    for (++at; at < text.size() && isDigit(text[at]); ++at) {
      if (text[at] != '0') {
        found = true;
        break;
      }
      ++zeros;
    }
    magnitude = -zeros - 1;
  }
  if (!found) return std::numeric_limits<std::int64_t>::min();
  while (at < text.size() && text[at] != 'e' && text[at] != 'E') ++at;
  if (at < text.size()) {
    ++at;
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
    std::int64_t exponent = 0;
    for (; at < text.size() && isDigit(text[at]); ++at) {
      exponent = std::min(kSaturated, exponent * 10 + (text[at] - '0'));
    }
    magnitude += negative ? -exponent : exponent;
  }
  return magnitude;
}

}  // namespace

NumberTextKind classifyNumberText(std::string_view text) {
  std::size_t at = 0;
  if (at < text.size() && text[at] == '-') ++at;
  if (at >= text.size() || !isDigit(text[at])) return NumberTextKind::Invalid;
  if (text[at] == '0') {
    ++at;
  } else {
    while (at < text.size() && isDigit(text[at])) ++at;
  }
  if (at == text.size()) return NumberTextKind::Integer;
  if (text[at] == '.') {
    const std::size_t first = ++at;
    while (at < text.size() && isDigit(text[at])) ++at;
    if (at == first) return NumberTextKind::Invalid;
  }
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const std::size_t first = at;
    while (at < text.size() && isDigit(text[at])) ++at;
    if (at == first) return NumberTextKind::Invalid;
  }
  return at == text.size() ? NumberTextKind::Decimal : NumberTextKind::Invalid;
}

std::size_t significandDigits(std::string_view text) {
  std::size_t digits = 0;
  for (char c : text) {
    if (c == 'e' || c == 'E') break;
    digits += isDigit(c) ? 1 : 0;
  }
  return digits;
}

double decimalTextValue(std::string_view text, bool& overflows) {
  overflows = false;
  double value = 0;
  // from_chars rounds correctly and does not depend on the process locale.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  (void)end;
  if (error == std::errc()) return value;
  // Out of range either way: only a value above one can be too large for a double.
  overflows = decimalMagnitude(text) > 0;
  return 0;
}

}  // namespace zt::json
