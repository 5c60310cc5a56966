// ASCII case folding: the letters and only the letters, whatever the bytes around them.
#include "text/ascii_case.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zt::text {
namespace {

TEST(AsciiCase, LowersOnlyAsciiLetters) {
  struct Case {
    std::string text;
    std::string lowered;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"MiXeD Case 123", "mixed case 123"},
      // The neighbours of 'A' and 'Z' stay: an off-by-one range would move them.
      {"@AZ[`az{", "@az[`az{"},
      // UTF-8 and Latin-1 capitals are not ASCII and are never folded.
      {"\xC3\x89T\xC3\xA9", "\xC3\x89t\xC3\xA9"},
      {"\xC0\xDE", "\xC0\xDE"},
      {std::string("A\0B", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(lowerAscii(c.text), c.lowered);
  }
}

TEST(AsciiCase, EqualityIgnoringCase) {
  struct Case {
    std::string left;
    std::string right;
    bool equal;
  };
  const std::vector<Case> cases = {
      {"VARCHAR", "varchar", true},
      {"", "", true},
      {"id", "ids", false},
      {"ids", "id", false},
      {"@", "`", false},
      {"\xC3\x89", "\xC3\xA9", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left + " / " + c.right);
    EXPECT_EQ(equalsIgnoringAsciiCase(c.left, c.right), c.equal);
  }
}

}  // namespace
}  // namespace zt::text
