// Reading JSON number texts that the parser's own number reading cannot hold: integers
// beyond 64 bits, decimals beyond a double's range, and significands longer than the 19
// digits it converts exactly. Pure functions of the text; they never fail, they classify.
#pragma once

#include <string_view>

namespace zt::json {

enum class NumberTextKind {
  Invalid,  // not a JSON number: the text must fail the parse
  Integer,  // digits only, with an optional minus sign
  Decimal,  // with a fraction or an exponent
};

// Checks the text against the JSON number grammar (no range limits).
NumberTextKind classifyNumberText(std::string_view text);

// Digits of the significand (integer and fraction digits) of a valid number text.
std::size_t significandDigits(std::string_view text);

// The double nearest to a valid number text. Values beyond the largest finite double set
// `overflows` and return 0; values too small for the smallest one return 0.
double decimalTextValue(std::string_view text, bool& overflows);

}  // namespace zt::json
