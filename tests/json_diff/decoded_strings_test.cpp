#include "json_diff/decoded_strings.h"

#include <algorithm>
#include <cstdint>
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

// The parser stores texts tentatively and drops those of subtrees it collapses: whatever is
// truncated, the texts kept (and views of them) stay as they were and later texts append
// after them, long texts of their own blocks and empty texts included.
TEST(DecodedStrings, TruncatedTextsMakeRoomAndKeptOnesStay) {
  DecodedStrings store;
  std::vector<std::string> expected;
  std::vector<std::string_view> views;
  std::uint32_t state = 12345;
  auto next = [&](std::uint32_t limit) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % limit;
  };
  for (int round = 0; round < 3000; ++round) {
    const std::uint32_t appends = next(40);
    for (std::uint32_t a = 0; a < appends; ++a) {
      const std::uint32_t kind = next(100);
      std::string text = kind < 2   ? std::string(300'000 + next(1000), static_cast<char>('a' + next(26)))
                         : kind < 8 ? std::string()
                                    : "t" + std::to_string(round) + "/" + std::to_string(a) + std::string(next(200), 'x');
      ASSERT_EQ(store.append(text), expected.size());
      views.push_back(store.back());
      expected.push_back(std::move(text));
    }
    const std::size_t keep = expected.size() - std::min<std::size_t>(expected.size(), next(45));
    store.truncate(keep);
    expected.resize(keep);
    views.resize(keep);
    ASSERT_EQ(store.size(), keep);
  }
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(store[i], expected[i]) << i;
    ASSERT_EQ(views[i], expected[i]) << i;
  }
  store.truncate(0);
  EXPECT_TRUE(store.empty());
  EXPECT_EQ(store.append("again"), 0u);
  EXPECT_EQ(store[0], "again");
}

}  // namespace
}  // namespace zt::json
