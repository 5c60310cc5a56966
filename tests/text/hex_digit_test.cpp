// Hex digit values, with the characters on either side of each digit range.
#include "text/hex_digit.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace zt::text {
namespace {

TEST(HexDigit, ValuesAndTheNeighboursOfEachRange) {
  const std::vector<std::pair<char, int>> cases = {
      {'0', 0},  {'9', 9},  {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15}, {'/', -1}, {':', -1},
      {'`', -1}, {'g', -1}, {'@', -1}, {'G', -1}, {' ', -1}, {'\0', -1}, {'\xC3', -1},
  };
  for (const auto& [digit, value] : cases) EXPECT_EQ(hexDigitValue(digit), value) << static_cast<int>(digit);
}

}  // namespace
}  // namespace zt::text
