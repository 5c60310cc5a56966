/*
 * Checks encodeBase64 and decodeBase64 against known pairs and then against each other: encoding
 * adds padding and no line breaks, while decoding skips foreign characters, stops at the first =
 * and drops leftover bits.
 */
#include "fs_bridge/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zt::fs {
namespace {

TEST(Base64, EncodesWithPaddingAndNoLineBreaks) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  // The explicit length 3 is needed because a string built from the bare literal would end at the
  // leading zero byte.
  const std::vector<Case> cases = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foobar", "Zm9vYmFy"},
      {std::string("\0\xff\xfe", 3), "AP/+"},
      {"\xfb\xfb\xfb", "+/v7"},
  };
  for (const Case& c : cases) EXPECT_EQ(encodeBase64(c.bytes), c.text) << c.text;
  std::string longText = encodeBase64(std::string(1000, 'a'));
  // 1000 bytes fill 334 groups of three, the last one padded, and 334 * 4 = 1336.
  EXPECT_EQ(longText.size(), 1336u);
  EXPECT_EQ(longText.find_first_of("\r\n"), std::string::npos);
}

TEST(Base64, DecodesLenientlyAndRoundTripsEveryByte) {
  struct Case {
    std::string text;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"aGVsbG8=", "hello"},
      {"aGVs\r\nbG8=", "hello"},         // line breaks are skipped
      {" a G V s b G 8 ", "hello"},      // so is any other character outside the alphabet
      {"aGk=ignored after the end", "hi"},
      {"aGk", "hi"},                     // padding is optional
      {"a", ""},                         // six bits make no byte
      {"====", ""},
      {"AP/+", std::string("\0\xff\xfe", 3)},
      {"-_-_", ""},                      // the URL-safe alphabet is not this one
  };
  for (const Case& c : cases) EXPECT_EQ(decodeBase64(c.text), c.bytes) << c.text;

  std::string everyByte;
  for (int value = 0; value < 256; ++value) everyByte += static_cast<char>(value);
  // 37 leaves remainder 1 when divided by 3, so the lengths 0, 37, 74 pass through all three
  // padding forms.
  for (std::size_t length = 0; length <= everyByte.size(); length += 37)
    EXPECT_EQ(decodeBase64(encodeBase64(everyByte.substr(0, length))), everyByte.substr(0, length));
}

}  // namespace
}  // namespace zt::fs
