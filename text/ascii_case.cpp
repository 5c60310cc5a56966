/*
 * Both functions fold through the header's single-character lowerAscii, the comparison without
 * building copies.
 */
#include "text/ascii_case.h"

#include <algorithm>

namespace zt::text {

std::string lowerAscii(std::string_view text) {
  std::string lowered(text);
  for (char& character : lowered) character = lowerAscii(character);
  return lowered;
}

bool equalsIgnoringAsciiCase(std::string_view left, std::string_view right) {
  // Lengths must match too: "ab" differs from "ABC".
  return std::ranges::equal(left, right, [](char l, char r) { return lowerAscii(l) == lowerAscii(r); });
}

}  // namespace zt::text
