// Pairing by name: exact names first, then ASCII case among what is left, each entry used
// once, and the order callers show (left order, then right leftovers in right order).
#include "text/name_pairing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zt::text {
namespace {

constexpr std::optional<std::size_t> kNone = std::nullopt;

// Writes pairs as indexes, with "-" for a missing side: left 0 with right 2, then left 3 alone,
// gives "{0,2} {3,-} ". Each pair ends in a space, so the expected texts must end in one too.
std::string describe(const std::vector<NamePair>& pairs) {
  std::string text;
  for (const NamePair& pair : pairs) {
    text += "{" + (pair.left ? std::to_string(*pair.left) : "-") + "," +
            (pair.right ? std::to_string(*pair.right) : "-") + "} ";
  }
  return text;
}

TEST(NamePairing, PairsByExactNameThenByCase) {
  struct Case {
    const char* name;
    // Views are enough here because the names are string literals, which outlive the cases.
    std::vector<std::string_view> left;
    std::vector<std::string_view> right;
    std::string pairs;
  };
  // In the first case the exact pass joins left 1 to right 0 ("items"). The case pass then joins
  // "Users" to right 2 and "Items" to right 1, the one "items" spelling still free. "gone" and
  // "added" stay alone.
  const std::vector<Case> cases = {
      {"the worked example",
       {"Users", "items", "Items", "gone"},
       {"items", "ITEMS", "users", "added"},
       "{0,2} {1,0} {2,1} {3,-} {-,3} "},
      {"both empty", {}, {}, ""},
      {"one side empty", {}, {"a", "b"}, "{-,0} {-,1} "},
      {"a later exact partner is not taken by case", {"a", "A"}, {"A"}, "{0,-} {1,0} "},
      {"the first case candidate in right order", {"Log"}, {"LOG", "log"}, "{0,0} {-,1} "},
      {"duplicate right names: the second stays alone", {"a"}, {"a", "a"}, "{0,0} {-,1} "},
      {"duplicate left names: the second stays alone", {"a", "a"}, {"a"}, "{0,0} {1,-} "},
      {"only ASCII letters fold", {"\xC3\x89t\xC3\xA9"}, {"\xC3\xA9t\xC3\xA9"}, "{0,-} {-,0} "},
      {"right leftovers keep right order", {"x"}, {"c", "X", "a"}, "{0,1} {-,0} {-,2} "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(describe(pairNames(c.left, c.right)), c.pairs);
  }
}

TEST(NamePairing, ReadsNamesThroughAMember) {
  struct Table {
    std::string name;
  };
  const std::vector<Table> left = {{"Orders"}, {"gone"}};
  const std::vector<Table> right = {{"orders"}};
  const std::vector<NamePair> pairs = pairNames(left, right, &Table::name);
  // Fatal on a wrong size, since the lines below index both pairs.
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].left, 0u);
  EXPECT_EQ(pairs[0].right, 0u);
  EXPECT_EQ(pairs[1].left, 1u);
  // The single right name already went to "Orders", so "gone" has no partner.
  EXPECT_EQ(pairs[1].right, kNone);
}

}  // namespace
}  // namespace zt::text
