#include "json_diff/decoded_strings.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zt::json {
namespace {

// Views handed out earlier must survive everything appended after them: short texts that
// fill many blocks, a text larger than a block, and empty texts.
TEST(DecodedStrings, ViewsStayValidWhileTextsAreAppended) {
  DecodedStrings store;
  std::vector<std::string> expected;
  std::vector<std::string_view> views;
  for (int i = 0; i < 200000; ++i) {
    std::string text = i % 1000 == 0 ? std::string(3'000'000 + i, static_cast<char>('a' + i % 26))
                                     : "text " + std::to_string(i) + (i % 7 == 0 ? "" : " \"quoted\"");
    if (i % 5000 == 1) text.clear();
    ASSERT_EQ(store.append(text), expected.size());
    views.push_back(store.back());
    expected.push_back(std::move(text));
  }
  ASSERT_EQ(store.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(store[i], expected[i]) << i;
    ASSERT_EQ(views[i], expected[i]) << i;
  }
  store.clear();
  EXPECT_TRUE(store.empty());
  EXPECT_EQ(store.append("again"), 0u);
  EXPECT_EQ(store[0], "again");
}

}  // namespace
}  // namespace zt::json
