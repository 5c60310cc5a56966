#include "protocol/protocol.h"

#include <gtest/gtest.h>

namespace zt {
namespace {

TEST(ReplyText, IsCompactSortedByteOrderAndUtf8Unescaped) {
  Json value = Json::parse(R"({"b":1,"a":{"z":[1,{"y":2,"x":3}],"Z":"é"},"B":null,"é":true})");
  // Upper-case letters sort before lower-case ones, and multi-byte UTF-8 after ASCII.
  EXPECT_EQ(toReplyText(value), "{\"B\":null,\"a\":{\"Z\":\"é\",\"z\":[1,{\"x\":3,\"y\":2}]},\"b\":1,\"é\":true}");
}

TEST(ReplyText, InvalidUtf8BecomesReplacementCharacter) {
  Json value = {{"text", std::string("a\xFF" "b\xC3")}};
  EXPECT_EQ(toReplyText(value), "{\"text\":\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\"}");
}

TEST(RepairUtf8, ReplacesEachInvalidSequence) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const std::string r = "\xEF\xBF\xBD";
  const std::vector<Case> cases = {
      {"", ""},
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"\xC3", r},                    // cut two-byte sequence
      {"\xE2\x82", r},                // cut three-byte sequence counts once
      {"\xED\xA0\x80", r + r + r},    // an encoded surrogate is not UTF-8
      {"\xC0\xAF", r + r},            // overlong
      {"a\x80" "b", "a" + r + "b"},   // lone continuation byte
      {"\xF5\x80", r + r},            // beyond U+10FFFF
  };
  for (const Case& c : cases) EXPECT_EQ(repairUtf8(c.input), c.expected) << testing::PrintToString(c.input);
}

TEST(ErrorReply, HasExactlyFourMembers) {
  Json reply = makeErrorReply(7, "INVALID_PARAMS", "bad");
  EXPECT_EQ(toReplyText(reply), R"({"code":"INVALID_PARAMS","id":7,"message":"bad","type":"error"})");
}

}  // namespace
}  // namespace zt
