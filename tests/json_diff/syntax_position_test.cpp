#include "json_diff/syntax_position.h"

#include <gtest/gtest.h>

namespace zt::json {
namespace {

// Each bad text is written with a '|' before its first bad byte (at its end when the text
// stops too soon); the bar is taken out before the text is read.
TEST(SyntaxPosition, FindsTheFirstByteNoValidTextCouldHave) {
  struct Case {
    std::string marked;
    bool asStream = false;
  };
  const std::vector<Case> cases = {
      {"[1,|]"},
      {"{\"a\":1,|}"},
      {"{\"a\" |1}"},
      {"{|1:2}"},
      {"[1 |2]"},
      {"[1 |\"abc\"]"},
      {"[0|1]"},
      {"[-|]"},
      {"[|.1]"},
      {"[1.|]"},
      {"[1e|]"},
      {"[1e+|x]"},
      {"[1|x]"},
      {"[tru|]"},
      {"nul|"},
      {"[|'a']"},
      {"[1,2|"},
      {"[\"abc|"},
      {"{\"a\":1,|,}"},
      {"[1 |/* x */]"},
      {"{\"a\":\n  [1, 2 |3]}"},
      {"[1]|]"},
      {"[1] |x"},
      {std::string("[\"a|\x01" "b\"]")},
      {std::string("[\"a|\0b\"]", 8)},
      {"[\"\\|x\"]"},
      {"[\"ab\\u12|\"]"},
      {"[\"\\ud800|\"]"},
      {"[\"\\ud800\\|n\"]"},
      {"[\"\\ud800\\u|0041\"]"},
      {"[\"\\ud800\\ud|841\"]"},
      {"[\"\\ud|c00\"]"},
      {"[\"|\xFF\"]"},
      {"[\"|\xC0\xAF\"]"},
      {"[\"\xE0|\x80\x80\"]"},
      {"[\"\xED|\xA0\x80\"]"},
      {"[\"\xF4|\x90\x80\x80\"]"},
      {"[\"ok\xE2\x82|\"]"},
      {"[\"ok\xE2\x82|"},
      {"|\xEF\xBB\xBF[1]"},
      {"{\"a\":1}\n{\"b\":|}\n", true},
      {"1|,2\n", true},
      {"1\ntru|\n", true},
      {"{\"a\":1}\n{\"b\":|", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marked);
    const std::size_t bar = c.marked.find('|');
    ASSERT_NE(bar, std::string::npos);
    const std::string text = c.marked.substr(0, bar) + c.marked.substr(bar + 1);
    EXPECT_EQ(firstBadByte(text, 0, c.asStream), bar);
  }
}

TEST(SyntaxPosition, AcceptsWhatIsJsonHoweverDeepOrLong) {
  const std::vector<std::pair<std::string, bool>> valid = {
      {" {\"a\": [1, -0.5e+10, 0, true, false, null, {}, [], \"\\u00e9\\ud83d\\ude00\\\"\\n\"]} ", false},
      {"[1e400, -1e-400, 123456789012345678901234567890]", false},
      {"\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"", false},
      {std::string(100000, '[') + std::string(100000, ']'), false},
      {"{\"a\":1}\n[2]\n\"x\"\n3 4\n", true},
      {"\n \r\n", true},
  };
  for (const auto& [text, asStream] : valid) {
    SCOPED_TRACE(text.substr(0, 40));
    EXPECT_EQ(firstBadByte(text, 0, asStream), std::nullopt);
  }
  // From a record start on, the records before it are not read.
  EXPECT_EQ(firstBadByte("{\"a\":,}\n{\"b\":x}\n", 8, true), 13u);
}

TEST(SyntaxPosition, NamesLineColumnAndByte) {
  struct Case {
    std::string text;
    std::uint64_t offset;
    std::size_t bom;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"[1,]", 3, 0, "line 1, column 4 (byte 3)"},
      {"{\n  \"a\": 1,\n  \"b\" 2\n}", 18, 0, "line 3, column 7 (byte 18)"},
      // Columns count characters: "é" is two bytes and one column.
      {"{\"\xC3\xA9\": x}", 7, 0, "line 1, column 7 (byte 7)"},
      // The mark is not a character of line 1, but its bytes count in the offset.
      {"\xEF\xBB\xBF[1 2]", 6, 3, "line 1, column 4 (byte 6)"},
      {"[1,\r\n", 5, 0, "line 2, column 1 (byte 5)"},
  };
  for (const Case& c : cases) EXPECT_EQ(describePosition(c.text, c.offset, c.bom), c.expected) << c.text;
}

}  // namespace
}  // namespace zt::json
