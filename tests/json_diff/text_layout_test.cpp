#include "json_diff/text_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zt::json {
namespace {

TEST(TextLayout, LineIndent) {
  struct Case {
    std::string text;
    std::uint64_t offset;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"", 0, ""},
      {"    {", 4, "    "},
      {"{\n  \"a\": 1\n}", 4, "  "},
      {"{\n\t\t\"a\": 1\n}", 5, "\t\t"},
      {"{\n  \"a\": 1\n}", 1, ""},   // the offset of the line feed belongs to the first line
      {"{\n  \"a\": 1\n}", 2, "  "},  // the first byte of a line
      {"x\n  ", 99, "  "},            // past the end: the last line, cut at the end of the text
      {"\n" + std::string(300, ' ') + "x", 5, std::string(256, ' ')},
      {"a\r\n  b", 5, "  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(lineIndent(c.text, c.offset), c.expected);
  }
}

TEST(TextLayout, Reindent) {
  struct Case {
    std::string text;
    std::int64_t delta;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"", 4, ""},
      {"  one line", -2, "  one line"},
      {"{\n      \"a\": 1\n    }", -4, "{\n  \"a\": 1\n}"},
      {"{\n  \"a\": 1\n}", 4, "{\n      \"a\": 1\n    }"},
      {"{\n \"a\": 1\n}", -4, "{\n\"a\": 1\n}"},              // fewer spaces than asked: all removed
      {"{\r\n\t\t\"a\": 1\r\n\t}", -1, "{\r\n\t\"a\": 1\r\n}"},  // tabs count as one each
      {"[\n\n  1\n]", -2, "[\n\n1\n]"},
      {"a\nb", 0, "a\nb"},
      {"a\n", 2, "a\n  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(reindent(c.text, c.delta), c.expected);
  }
}

TEST(TextLayout, IndentUnit) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"{\"a\":1}", "  "},
      {"{\n    \"a\": {\n        \"b\": 1\n    }\n}", "    "},
      {"{\n\t\"a\": 1\n}", "\t"},
      {"{\n   \n  \"a\": 1\n}", "  "},      // a line of only white space does not count
      {"{\r\n   \r\n    \"a\": 1\r\n}", "    "},
      {"[\n   1,\n\t2\n]", "\t"},             // a tab anywhere wins
      {"[\n   1,\n 2\n]", " "},
      {"{\n" + std::string(70000, ' ') + "\n" + "  \"a\": 1\n}", "  "},  // beyond the first 64 KiB
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    EXPECT_EQ(indentUnit(c.text), c.expected);
  }
}

TEST(TextLayout, LineBreak) {
  struct Case {
    std::string text;
    std::string fallback;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"{\r\n}", "", "\r\n"},  {"{\n}\r\n", "", "\n"}, {"", "{\r\n}", "\r\n"},
      {"{}", "{\r\n}", "\r\n"}, {"{}", "{}", "\n"},     {"\n", "\r\n", "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(lineBreakOf(c.text, c.fallback), c.expected);
  }
}

TEST(TextLayout, ConvertLineBreaks) {
  struct Case {
    std::string text;
    std::string lineBreak;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"{\r\n  \"a\": 1\r\n}", "\n", "{\n  \"a\": 1\n}"},
      {"{\n  \"a\": 1\n}", "\r\n", "{\r\n  \"a\": 1\r\n}"},
      {"{\r\n}\n", "\r\n", "{\r\n}\r\n"},
      {"[1,\r2]", "\n", "[1,\r2]"},  // a lone carriage return is plain white space
      {"", "\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(convertLineBreaks(c.text, c.lineBreak), c.expected);
  }
}

TEST(TextLayout, Utf8Cut) {
  const std::string euro = "\xE2\x82\xAC";  // three bytes
  struct Case {
    std::string text;
    std::size_t start;
    std::size_t count;
    std::size_t expected;
  };
  const std::vector<Case> cases = {
      {"abcdef", 0, 3, 3},
      {"ab" + euro + "c", 0, 3, 2},  // would end after the lead byte
      {"ab" + euro + "c", 0, 4, 2},
      {"ab" + euro + "c", 0, 5, 5},
      {"ab" + euro, 0, 5, 5},        // reaches the end of the text
      {euro + euro, 3, 2, 0},
      {"abc", 5, 2, 0},
      {std::string(10, '\x80'), 0, 4, 0},  // only continuation bytes: at most count steps back
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(utf8CutLength(c.text, c.start, c.count), c.expected);
  }
}

}  // namespace
}  // namespace zt::json
