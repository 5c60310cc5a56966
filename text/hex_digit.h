// The value of one hexadecimal digit, either case, for decoding %XX escapes and hex texts.
#pragma once

namespace zt::text {

// 0 to 15, or -1 when `digit` is not a hexadecimal digit.
constexpr int hexDigitValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return -1;
}

}  // namespace zt::text
