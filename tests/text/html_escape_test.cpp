// HTML escaping: the five markup characters, and nothing else touched.
#include "text/html_escape.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace zt::text {
namespace {

TEST(HtmlEscape, EscapesMarkupCharacters) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", "plain"},
      {"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e&#39;f"},
      {"", ""},
      {"\xE2\x80\x94 &amp;", "\xE2\x80\x94 &amp;amp;"},
  };
  for (const auto& [text, escaped] : cases) EXPECT_EQ(htmlEscape(text), escaped);
}

}  // namespace
}  // namespace zt::text
