/*
 * Loads pairs of JSON texts into a JsonSession and checks the diff rows that result: which members
 * and elements pair up, and each row's status, label, id and rolled-up counts. Equal and one-sided
 * containers get their child rows only when asked, so the helpers find a row by id, expand it and
 * then read its part of childRows; an id further down such a container can be found only after its
 * parent was expanded. Long arrays repeat the matching rules at sizes where the work is split up.
 * The last tests call the scalar and similarity functions directly on parsed documents.
 */
#include "json_diff/tree_matcher.h"

#include <sstream>

#include <gtest/gtest.h>

#include "json_diff/array_alignment.h"
#include "json_diff/row_labels.h"
#include "json_diff/scalar_values.h"
#include "json_test_support.h"

namespace zt::json {
namespace {

using loading_testing::loadSession;

// The status value is the index, so the words must stay in the order of RowStatus.
const char* statusWord(RowStatus status) {
  static const char* const words[] = {"same", "changed", "type", "leftOnly", "rightOnly"};
  return words[static_cast<int>(status)];
}

// The children of the row with this id, expanding it first, each as describe(child row)
// gives it, with spaces between.
template <typename Describe>
std::string describeChildren(JsonSession& session, const std::string& id, Describe&& describe) {
  const std::uint32_t row = session.findRow(id);
  // A missing row becomes a visible text such as "<no row $.x>", so the comparison fails with the
  // id in its message instead of indexing rows with kNoIndex.
  if (row == kNoIndex) return "<no row " + id + ">";
  ensureExpanded(session, row);
  std::string out;
  // Taken after the expansion, which adds rows and sets this row's child range; a reference taken
  // earlier could be left dangling when the row storage grows.
  const DiffRow& parent = session.rows[row];
  for (std::uint32_t i = 0; i < parent.childRowCount; ++i) {
    // The children are one unbroken run in childRows, which holds row indices and not the rows
    // themselves.
    out += (out.empty() ? "" : " ") + describe(session.childRows[parent.firstChildRow + i]);
  }
  return out;
}

// "label:status label:status ..." of a row's children.
std::string childrenOf(JsonSession& session, const std::string& id) {
  return describeChildren(session, id, [&](std::uint32_t child) {
    return rowLabel(session, child) + ":" + statusWord(session.rows[child].status);
  });
}

// Each number carries its comma in front, so the result can only follow a first element: "[\"a\""
// + numbers(1, 3) + "]" gives ["a",1,2,3]. The default skip of -1 leaves nothing out as long as
// the range starts at zero or above.
std::string numbers(int from, int to, int skip = -1) {
  std::string out;
  for (int i = from; i <= to; ++i) {
    if (i == skip) continue;
    out += "," + std::to_string(i);
  }
  return out;
}

// The filter bytes kept beside the rows must describe every row as it is now.
void expectFilterBitsInStep(const JsonSession& session) {
  // A size mismatch ends the check here, because the loop reads both lists at the same index.
  ASSERT_EQ(session.rowFilter.size(), session.rows.size());
  for (std::size_t i = 0; i < session.rows.size(); ++i) {
    EXPECT_EQ(session.rowFilter[i], rowFilterBits(session.rows[i])) << rowId(session, static_cast<std::uint32_t>(i));
  }
}

struct MatchCase {
  std::string name;
  std::string left, right;
  // Maps an array's row id to "order", "position" or the name of a key field. A name that is no
  // candidate leaves the automatic choice of field in place, yet the match is still reported as
  // manual.
  std::map<std::string, std::string> overrides;
  std::string rowId;     // whose children are listed
  std::string children;  // expected "label:status ..."
  // An empty field leaves two spaces in a row, as in "order  auto".
  std::string match;     // expected "mode field auto" of that row, "" for none
};

TEST(TreeMatcher, PairsMembersAndElements) {
  // Key mode lists rows in left order, with right-only elements placed after their matched
  // predecessor. For left ids 1, 2 and right ids 2, 5, 1, 6, 7 that gives 1, 6, 7, 2, 5. Order
  // mode pairs equal elements first and then similar ones in the gaps between them:
  // {"x":1,"y":2,"z":3} pairs with the object differing only in z, while {"p":1} and {"q":9} share
  // nothing and stay single.
  const std::vector<MatchCase> cases = {
      {"members by key, right-only last", R"({"a":1,"b":2,"c":3})", R"({"c":3,"d":4,"a":5})", {}, "$",
       "a:changed b:leftOnly c:same d:rightOnly", ""},
      {"repeated right key: the last one pairs", R"({"k":1})", R"({"k":2,"k":1})", {}, "$", "k:same", ""},
      {"object to array is a type change", R"({"m":{"x":1}})", R"({"m":[1]})", {}, "$", "m:type", ""},
      {"1 and 1.0 are the same", "[1,2e0]", "[1.0,2]", {}, "$", "[0]:same [1]:same", "order  auto"},
      {"order mode aligns", "[1,2,3]", "[1,3]", {}, "$", "[0]:same [1]:leftOnly [2\u21921]:same", "order  auto"},
      {"insertion at the front", "[2,3]", "[1,2,3]", {}, "$", "[\u21920]:rightOnly [0\u21921]:same [1\u21922]:same",
       "order  auto"},
      {"similar objects pair in a gap", R"([{"x":1,"y":2,"z":3},{"p":1}])", R"([{"q":9},{"x":1,"y":2,"z":4}])", {},
       "$", "[\u21920]:rightOnly [0\u21921]:changed [1]:leftOnly", "order  auto"},
      {"key mode on id", R"([{"id":7,"v":1},{"id":8,"v":2}])", R"([{"id":8,"v":2},{"id":9,"v":3},{"id":7,"v":0}])",
       {}, "$", "id=7:changed id=8:same id=9:rightOnly", "key id auto"},
      {"string keys keep quotes", R"([{"id":"x"},{"id":"y"}])", R"([{"id":"y"},{"id":"x"}])", {}, "$",
       "id=\"x\":same id=\"y\":same", "key id auto"},
      {"right-only elements follow the matched one before them", R"([{"id":1},{"id":2}])",
       R"([{"id":2},{"id":5},{"id":1},{"id":6},{"id":7}])", {}, "$",
       "id=1:same id=6:rightOnly id=7:rightOnly id=2:same id=5:rightOnly", "key id auto"},
      {"leading right-only elements in key mode", R"([{"id":1}])", R"([{"id":0},{"id":1}])", {}, "$",
       "id=0:rightOnly id=1:same", "key id auto"},
      {"overlapping key without a preferred name", R"([{"sku":"a","n":1},{"sku":"b","n":2}])",
       R"([{"sku":"b","n":3},{"sku":"c","n":4}])", {}, "$", "sku=\"a\":leftOnly sku=\"b\":changed sku=\"c\":rightOnly",
       "key sku auto"},
      {"no overlap falls back to order", R"([{"sku":"a"},{"sku":"b"}])", R"([{"sku":"c"},{"sku":"d"}])", {}, "$",
       "[0]:leftOnly [1]:leftOnly [\u21920]:rightOnly [\u21921]:rightOnly", "order  auto"},
      {"an element that is not an object: no candidates", R"([{"id":1},2])", R"([{"id":1},3])", {}, "$",
       "[0]:same [1]:changed", "order  auto"},
      {"duplicate ids are no key", R"([{"id":1},{"id":1}])", R"([{"id":1},{"id":2}])", {}, "$",
       "[0]:same [1]:leftOnly [\u21921]:rightOnly", "order  auto"},
      {"override position", "[1,2,3]", "[1,3]", {{"$", "position"}}, "$", "[0]:same [1]:changed [2]:leftOnly",
       "position  manual"},
      {"override order", R"([{"id":1},{"id":2}])", R"([{"id":2},{"id":1}])", {{"$", "order"}}, "$",
       "[0]:leftOnly [1\u21920]:same [\u21921]:rightOnly", "order  manual"},
      {"override naming a non-candidate", R"([{"id":1,"v":1}])", R"([{"id":1,"v":2}])", {{"$", "nope"}}, "$",
       "id=1:changed", "key id manual"},
      {"override choosing another candidate", R"([{"id":1,"v":"a"},{"id":2,"v":"b"}])",
       R"([{"id":3,"v":"a"},{"id":4,"v":"b"}])", {{"$", "v"}}, "$", "v=\"a\":changed v=\"b\":changed", "key v manual"},
      {"override on a nested array", R"({"list":[1,2]})", R"({"list":[2]})", {{"$.list", "position"}}, "$.list",
       "[0]:changed [1]:leftOnly", "position  manual"},
      {"long arrays use unique anchors", "[\"a\"" + numbers(1, 2999) + ",\"b\"]",
       "[\"c\"" + numbers(1, 2999, 1500) + ",\"d\"]", {}, "", "", ""},
      {"one-sided container lists one-sided children", R"({"o":{"p":[1,2]}})", R"({})", {}, "$.o", "p:leftOnly", ""},
      {"one-sided array elements", R"({})", R"({"o":[true,false]})", {}, "$.o", "[0]:rightOnly [1]:rightOnly", ""},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    JsonSession session;
    // Must be set before loading, because loading already matches the root array.
    session.overrides = c.overrides;
    loadSession(session, c.left, c.right);
    // A case without a row id only has to load; the counts for that same input are checked in
    // LongArraysCountTheirDifferences.
    if (c.rowId.empty()) continue;
    EXPECT_EQ(childrenOf(session, c.rowId), c.children);
    // Looked up after childrenOf, since expanding can add rows and move them.
    const DiffRow& row = session.rows[session.findRow(c.rowId)];
    std::string match;
    // Objects and one-sided arrays have no match record, so their text stays empty as the case
    // expects.
    if (row.arrayMatch != kNoIndex) {
      const ArrayMatch& record = session.arrayMatches[row.arrayMatch];
      // The mode's value is the index, which puts "key" at 1 and leaves slot 0 blank.
      static const char* const modes[] = {"", "key", "order", "position"};
      match = std::string(modes[static_cast<int>(record.mode)]) + " " + record.field + " " +
              (record.automatic ? "auto" : "manual");
    }
    EXPECT_EQ(match, c.match);
    // Runs after the expansion, so rows added late are covered as well as those made while
    // loading.
    expectFilterBitsInStep(session);
  }
}

// "label|id label|id ..." of a row's children.
std::string namesOfChildren(JsonSession& session, const std::string& id) {
  return describeChildren(session, id,
                          [&](std::uint32_t child) { return rowLabel(session, child) + "|" + rowId(session, child); });
}

// Every row is found by the id it is given, at itself or at an earlier row of that id: the
// ids registered while rows are made are the ones derived afterwards.
void expectRowsFoundByTheirIds(const JsonSession& session) {
  for (std::uint32_t row = 0; row < session.rows.size(); ++row) {
    const std::string id = rowId(session, row);
    const std::uint32_t found = session.findRow(id);
    ASSERT_NE(found, kNoIndex) << id;
    // Not an equality, because ids can repeat: {"k":1,"k":2} makes two rows named "$.k", and both
    // lookups give the first.
    EXPECT_LE(found, row) << id;
    EXPECT_EQ(rowId(session, found), id);
  }
}

TEST(TreeMatcher, RowsAreNamedByHowTheirParentWasMatched) {
  struct NameCase {
    std::string name;
    std::string left, right;
    std::map<std::string, std::string> overrides;
    // Listed from the top down, because reading a parent's children is what makes the rows of an
    // equal or one-sided container findable: "$.o" has to come before "$.o.p", and that before
    // "$.o.p[1]".
    std::vector<std::pair<std::string, std::string>> children;  // row id, expected "label|id ..."
  };
  const std::vector<NameCase> cases = {
      {"object members, the right-only one by its right key", R"({"a":1,"b":{"c":1}})", R"({"b":{"c":2},"d":3})", {},
       {{"$", "a|$.a b|$.b d|$.d"}, {"$.b", "c|$.b.c"}}},
      {"escaped keys are named decoded, on either side", R"({"a\"b":1,"t\u00e9":2})", R"({"t\u00e9":2,"x\ny":3})",
       {}, {{"$", "a\"b|$.a\"b t\u00e9|$.t\u00e9 x\ny|$.x\ny"}}},
      {"one-sided containers: members and places", R"({"o":{"p":[7,{"q":1}]}})", R"({})", {},
       {{"$.o", "p|$.o.p"}, {"$.o.p", "[0]|$.o.p[0] [1]|$.o.p[1]"}, {"$.o.p[1]", "q|$.o.p[1].q"}}},
      {"by position, the longer side named alone", "[1,2]", "[1,3,4]", {{"$", "position"}},
       {{"$", "[0]|$[0] [1]|$[1] [2]|$[2]"}}},
      {"in order, with moves and one-sided elements", "[2,3,9]", "[1,2,3]", {},
       {{"$", "[\u21920]|$[\u21920] [0\u21921]|$[0\u21921] [1\u21922]|$[1\u21922] [2]|$[2]"}}},
      {"equal arrays in order, opened later", R"({"s":[[1],[2]],"d":0})", R"({"s":[[1],[2]],"d":1})", {},
       {{"$.s", "[0]|$.s[0] [1]|$.s[1]"}, {"$.s[1]", "[0]|$.s[1][0]"}}},
      {"by key, a right-only element by its own key", R"([{"id":1,"v":1},{"id":2}])",
       R"([{"id":2},{"id":5},{"id":1,"v":2}])", {},
       {{"$", "id=1|$[id=1] id=2|$[id=2] id=5|$[id=5]"}, {"$[id=1]", "id|$[id=1].id v|$[id=1].v"}}},
      {"string keys keep their quotes down the tree", R"({"l":[{"k":"x","v":[1]},{"k":"y"}]})",
       R"({"l":[{"k":"y"},{"k":"x","v":[2]}]})", {{"$.l", "k"}},
       {{"$.l", "k=\"x\"|$.l[k=\"x\"] k=\"y\"|$.l[k=\"y\"]"}, {"$.l[k=\"x\"].v", "[0]|$.l[k=\"x\"].v[0]"}}},
      {"key values by their canonical text", R"([{"id":1.0,"v":1},{"id":"a\u0062"}])",
       R"([{"id":"ab"},{"id":1,"v":2}])", {}, {{"$", "id=1|$[id=1] id=\"ab\"|$[id=\"ab\"]"}, {"$[id=1]", "id|$[id=1].id v|$[id=1].v"}}},
      {"repeated keys share the first row's id", R"({"k":1,"k":2})", R"({"k":3})", {}, {{"$", "k|$.k k|$.k"}}},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    JsonSession session;
    session.overrides = c.overrides;
    loadSession(session, c.left, c.right);
    for (const auto& [id, expected] : c.children) EXPECT_EQ(namesOfChildren(session, id), expected) << id;
    // Checked last, so that the rows made by the expansions above are included.
    expectRowsFoundByTheirIds(session);
  }
}

TEST(TreeMatcher, LongArraysCountTheirDifferences) {
  JsonSession session;
  loadSession(session, "[\"a\"" + numbers(1, 2999) + ",\"b\"]", "[\"c\"" + numbers(1, 2999, 1500) + ",\"d\"]");
  const DiffRow& root = session.rows[session.rootRow];
  EXPECT_EQ(root.changed, 2u);
  EXPECT_EQ(root.removed, 1u);
  EXPECT_EQ(root.added, 0u);
  EXPECT_EQ(root.childRowCount, 3001u);
  EXPECT_NE(session.findRow("$[1500]"), kNoIndex);
  EXPECT_EQ(session.rows[session.findRow("$[1500]")].status, RowStatus::LeftOnly);
  EXPECT_EQ(session.rows[session.findRow("$[1501\u21921500]")].status, RowStatus::Same);
}

// Equal containers below the root get a row but no child rows until someone expands them, which
// saves building rows for large unchanged parts.
TEST(TreeMatcher, IdenticalSubtreesStayUnexpandedUntilAsked) {
  JsonSession session;
  const std::string text = R"({"a":{"b":{"c":[1,2]}},"d":[{"e":1}],"f":{}})";
  loadSession(session, text, text);
  const DiffRow& root = session.rows[session.rootRow];
  EXPECT_EQ(root.status, RowStatus::Same);
  EXPECT_EQ(root.diffLeaves(), 0u);
  EXPECT_TRUE(root.expanded);
  EXPECT_EQ(root.childRowCount, 3u);
  EXPECT_FALSE(session.rows[session.findRow("$.a")].expanded);
  EXPECT_FALSE(session.rows[session.findRow("$.d")].expanded);
  EXPECT_TRUE(session.rows[session.findRow("$.f")].expanded);  // nothing to build
  EXPECT_EQ(session.findRow("$.a.b"), kNoIndex);
  // The answer is already true although "$.a.b" has no row yet, so it cannot depend on the child
  // rows having been made.
  EXPECT_TRUE(hasChildren(session, session.rows[session.findRow("$.a")], false));
  EXPECT_FALSE(hasChildren(session, session.rows[session.findRow("$.a")], true));

  // Each call opens one level, so the order matters: asking for "$.a.b" first would find no row.
  EXPECT_EQ(childrenOf(session, "$.a"), "b:same");
  EXPECT_EQ(childrenOf(session, "$.a.b"), "c:same");
  EXPECT_EQ(childrenOf(session, "$.a.b.c"), "[0]:same [1]:same");
  EXPECT_EQ(childrenOf(session, "$.d"), "[0]:same");  // one element: a key needs an overlap of two
  expectFilterBitsInStep(session);
}

// Ids are not escaped, so a member "a.b" and the member b of a member a share "$.a.b": the
// first row made keeps the id, also when the id table has grown many times since.
TEST(TreeMatcher, TheFirstRowWithAnIdKeepsIt) {
  JsonSession session;
  std::string left = R"({"a.b":1,"a":{"b":2},"many":[)";
  std::string right = R"({"a.b":1,"a":{"b":3},"many":[)";
  for (int i = 0; i < 150000; ++i) {
    left += (i == 0 ? "" : ",") + std::to_string(i);
    // Odd places hold -i on the right, so the array differs and its rows are made during loading.
    // That fills the id table with 150000 more entries after "$.a.b" was registered.
    right += (i == 0 ? "" : ",") + std::to_string(i % 2 == 0 ? i : -i);
  }
  left += "]}";
  right += "]}";
  loadSession(session, left, right);
  const std::uint32_t first = session.findRow("$.a.b");
  ASSERT_NE(first, kNoIndex);
  EXPECT_EQ(rowLabel(session, first), "a.b");
  EXPECT_EQ(session.rows[first].status, RowStatus::Same);
  // This b is a different row from the one found above: it is changed, while the member "a.b" is
  // the same on both sides. The lookup after it shows that the id still leads to the first row.
  EXPECT_EQ(childrenOf(session, "$.a"), "b:changed");
  EXPECT_EQ(session.findRow("$.a.b"), first);
  // Tries both ends, the first differing element and one in the middle; the index just past the
  // end must find nothing.
  for (const int i : {0, 1, 77777, 149999}) {
    const std::uint32_t row = session.findRow("$.many[" + std::to_string(i) + "]");
    ASSERT_NE(row, kNoIndex) << i;
    EXPECT_EQ(rowLabel(session, row), "[" + std::to_string(i) + "]");
  }
  EXPECT_EQ(session.findRow("$.many[150000]"), kNoIndex);
}

// Arrays this long have their key work spread over threads: the result must be what
// the rules give, element for element.
TEST(TreeMatcher, LongKeyedArraysMatchAsShortOnesDo) {
  JsonSession session;
  std::string left = "[";
  std::string right = "[";
  const int count = 120000;
  for (int i = 0; i < count; ++i) {
    left += std::string(i == 0 ? "" : ",") + R"({"id":)" + std::to_string(i) + R"(,"v":)" + std::to_string(i) + "}";
  }
  // Right: the same records backwards, record 7 changed, record 11 gone, record -1 new.
  right += R"({"id":-1,"v":-5})";
  for (int i = count - 1; i >= 0; --i) {
    if (i == 11) continue;
    // 10000000 is larger than any other v, and the new record's -5 is used once, so v stays free
    // of repeats and remains a candidate beside id.
    right += "," + (R"({"id":)" + std::to_string(i) + R"(,"v":)" + std::to_string(i == 7 ? 10000000 : i) + "}");
  }
  left += "]";
  right += "]";
  loadSession(session, left, right);
  const DiffRow& root = session.rows[session.rootRow];
  EXPECT_EQ(root.changed, 1u);
  EXPECT_EQ(root.added, 1u);
  EXPECT_EQ(root.removed, 1u);
  // 119999 pairs, one left-only row and one right-only row make 120001.
  EXPECT_EQ(root.childRowCount, static_cast<std::uint32_t>(count + 1));
  const ArrayMatch& match = session.arrayMatches[root.arrayMatch];
  EXPECT_EQ(match.mode, ArrayMode::Key);
  EXPECT_EQ(match.field, "id");
  EXPECT_EQ(match.candidates, (std::vector<std::string>{"id", "v"}));
  // The matched records run backwards on the right. Additions and removals alone do not set this
  // flag, as LongKeyedArraysKeepRightOnlyElementsInPlace shows.
  EXPECT_TRUE(match.orderDiffers);
  EXPECT_EQ(session.rows[session.findRow("$[id=7]")].status, RowStatus::Changed);
  EXPECT_EQ(session.rows[session.findRow("$[id=11]")].status, RowStatus::LeftOnly);
  EXPECT_EQ(session.rows[session.findRow("$[id=-1]")].status, RowStatus::RightOnly);
  EXPECT_EQ(session.rows[session.findRow("$[id=119999]")].status, RowStatus::Same);
  EXPECT_EQ(session.rows[session.findRow("$[id=60000]")].status, RowStatus::Same);
  // The new record comes before any matched one on the right, so it leads the list.
  EXPECT_EQ(rowLabel(session, session.childRows[root.firstChildRow]), "id=-1");
}

// A long array's pairs are listed in ranges at once: right-only elements still follow the
// matched element before them, across every range's edges, and a removed one keeps its place.
TEST(TreeMatcher, LongKeyedArraysKeepRightOnlyElementsInPlace) {
  const int count = 120000;
  std::string left = "[";
  std::string right = "[";
  std::vector<std::string> expected;
  for (int i = 0; i < count; ++i) {
    const std::string record = R"({"id":)" + std::to_string(i) + "}";
    left += (i == 0 ? "" : ",") + record;
    expected.push_back("id=" + std::to_string(i) + (i == 5 ? ":leftOnly" : ":same"));
    if (i != 5) right += (right.size() == 1 ? "" : ",") + record;
    // After every thousandth record the right gets one more, with a negative id that no left
    // element has: id -1000 follows id 999. With 120 of them the expected list has 120120 entries.
    if (i % 1000 == 999) {
      right += R"(,{"id":-)" + std::to_string(i + 1) + "}";
      expected.push_back("id=-" + std::to_string(i + 1) + ":rightOnly");
    }
  }
  JsonSession session;
  loadSession(session, left + "]", right + "]");
  // Child by child: a failure names the first one out of place.
  std::istringstream listed(childrenOf(session, "$"));
  std::size_t at = 0;
  // Splitting at white space works because these labels hold no spaces.
  for (std::string child; listed >> child; ++at) {
    // Stops before reading past the expected list when there are too many children; the check
    // after the loop catches a list that ends too soon.
    ASSERT_LT(at, expected.size());
    ASSERT_EQ(child, expected[at]) << "child " << at;
  }
  EXPECT_EQ(at, expected.size());
  EXPECT_FALSE(session.arrayMatches[session.rows[session.rootRow].arrayMatch].orderDiffers);
}

// A key is a candidate only when no value repeats on either side, however far in the
// repeat lies: past the first values a key is tested on alone, and in the last element.
TEST(TreeMatcher, KeysRepeatingLateAreNoCandidates) {
  for (const int repeatAt : {4095, 4096, 9000, 9999}) {
    SCOPED_TRACE(repeatAt);
    std::string side = "[";
    for (int i = 0; i < 10000; ++i) {
      // Element 17 already holds 17, so late has exactly one repeat, at the chosen place.
      const int late = i == repeatAt ? 17 : i;
      side += std::string(i == 0 ? "" : ",") + R"({"id":)" + std::to_string(i) + R"(,"late":)" + std::to_string(late) +
              R"(,"last":)" + (i == 9999 ? std::string("0.0") : std::to_string(i)) + "}";
    }
    side += "]";
    JsonSession session;
    loadSession(session, side, side);
    const std::uint32_t array = session.left.root;
    const std::span<const std::uint32_t> elements = session.left.children(array);
    const ElementList list(elements.begin(), elements.end());
    // Both sides are the left document, which is enough because the two texts are equal. Only id
    // is free of repeats in it.
    EXPECT_EQ(keyCandidates(session.left, list, session.left, list), (std::vector<std::string>{"id"}));
  }
}

// Long arrays have all their keys tested at once, on several threads: one repeat or one
// missing value anywhere on either side still drops a key, two keys holding the same
// values stay apart, and one element that is no object leaves no key at all.
TEST(TreeMatcher, LongArraysTestEveryKeyAtOnce) {
  const int count = 120000;
  // Element i: id and twin i, late 2i, gap "gi"; flag repeats at once. `changed` replaces
  // the element at `at` (-1: none).
  const auto side = [&](int at, const std::string& changed) {
    std::string text = "[";
    for (int i = 0; i < count; ++i) {
      if (i != 0) text += ",";
      if (i == at) {
        text += changed;
        continue;
      }
      const std::string n = std::to_string(i);
      text += R"({"id":)" + n + R"(,"twin":)" + n + R"(,"late":)" + std::to_string(2 * i) + R"(,"gap":"g)" + n +
              R"(","flag":)" + (i % 2 == 0 ? "true" : "false") + "}";
    }
    return text + "]";
  };
  struct Case {
    std::string name;
    bool onRight;
    int at;
    std::string changed;
    // The id field leads and the others follow alphabetically, not in the order the members have
    // in the text.
    std::vector<std::string> candidates;
  };
  // In the second case the last element's late is 2, which element 1 already has. In the fourth,
  // the first gap of element 100000 is an object and a later gap is a string; the scalar one
  // counts, so the field stays a candidate.
  const std::vector<Case> cases = {
      {"nothing changed", false, -1, "", {"id", "gap", "late", "twin"}},
      {"late repeats in the right's last element", true, count - 1,
       R"({"id":119999,"twin":119999,"late":2,"gap":"g119999","flag":true})", {"id", "gap", "twin"}},
      {"the left lacks gap once", false, 70000, R"({"id":70000,"twin":70000,"late":140000,"flag":true})",
       {"id", "late", "twin"}},
      {"gap is a container before its value", false, 100000,
       R"({"id":100000,"twin":100000,"late":200000,"gap":{"g":1},"flag":true,"gap":"g100000"})",
       {"id", "gap", "late", "twin"}},
      {"one right element is a number", true, 90000, "7", {}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    JsonSession session;
    // The side without a replacement gets -1, which no element index equals, so it is built
    // unchanged.
    loadSession(session, side(test.onRight ? -1 : test.at, test.changed), side(test.onRight ? test.at : -1, test.changed));
    const auto elementsOf = [](const JsonDocument& document) {
      const std::span<const std::uint32_t> elements = document.children(document.root);
      return ElementList(elements.begin(), elements.end());
    };
    std::vector<KeyMembers> members;
    const ElementList left = elementsOf(session.left);
    const ElementList right = elementsOf(session.right);
    EXPECT_EQ(keyCandidates(session.left, left, session.right, right, &members), test.candidates);
    // Each candidate's members are the elements' own, on both sides.
    ASSERT_EQ(members.size(), test.candidates.size());
    // Each column has one entry per element, in element order. The sizes are checked before the
    // samples from the start, the middle and the end are read.
    for (const KeyMembers& column : members) {
      ASSERT_EQ(column.left.size(), left.size());
      ASSERT_EQ(column.right.size(), right.size());
      for (const int e : {0, 4096, count - 1}) {
        EXPECT_EQ(column.left[e], scalarMember(session.left, left[e], column.field)) << column.field << " " << e;
        EXPECT_EQ(column.right[e], scalarMember(session.right, right[e], column.field)) << column.field << " " << e;
      }
    }
  }
}

// The value of a gives 1 changed, while b[2] and new give 2 added. A one-sided container counts
// once however much it holds, so gone is 1 removed despite the three numbers inside it.
TEST(TreeMatcher, CountsAndStatusRollUp) {
  JsonSession session;
  loadSession(session, R"({"x":{"a":1,"b":[1,2],"gone":{"deep":[1,2,3]}},"y":"s"})",
              R"({"x":{"a":2,"b":[1,2,3],"new":true},"y":"s"})");
  const DiffRow& root = session.rows[session.rootRow];
  EXPECT_EQ(root.status, RowStatus::Changed);
  EXPECT_EQ(root.changed, 1u);
  EXPECT_EQ(root.added, 2u);    // b[2] and new
  EXPECT_EQ(root.removed, 1u);  // gone, as one difference
  const DiffRow& gone = session.rows[session.findRow("$.x.gone")];
  EXPECT_EQ(gone.status, RowStatus::LeftOnly);
  EXPECT_FALSE(gone.expanded);
  EXPECT_EQ(childrenOf(session, "$.x.gone"), "deep:leftOnly");
  // Expanding must not change the count, so it is still 1 with the child row present. The row is
  // looked up again because the reference gone may no longer be valid once rows were added.
  EXPECT_EQ(session.rows[session.findRow("$.x.gone")].removed, 1u);
  EXPECT_EQ(session.rows[session.findRow("$.y")].status, RowStatus::Same);
  expectFilterBitsInStep(session);
}

// Each record of a stream is treated as an element of the root array, so key matching works across
// records: id 1 pairs although it comes second on the right.
TEST(TreeMatcher, StreamsMatchRecordsAsElements) {
  JsonSession session;
  loadSession(session, "{\"id\":1,\"v\":1}\n{\"id\":2,\"v\":2}\n", "{\"id\":2,\"v\":2}\n{\"id\":1,\"v\":5}\n", true);
  EXPECT_EQ(childrenOf(session, "$"), "id=1:changed id=2:same");
  const DiffRow& root = session.rows[session.rootRow];
  EXPECT_TRUE(session.arrayMatches[root.arrayMatch].orderDiffers);

  JsonSession mixed;
  // The left is recognised as a stream without being told. The right's single object is then read
  // as a stream of one record, so it can pair with the first record on the left instead of being
  // compared with an array.
  loadSession(mixed, "{\"a\":1}\n{\"a\":2}\n", "{\"a\":1}");
  EXPECT_TRUE(mixed.right.isNdjson);
  EXPECT_EQ(childrenOf(mixed, "$"), "[0]:same [1]:leftOnly");
}

// Integers that fit 64 bits are compared exactly: 9007199254740993 and 9007199254740992 differ
// although a double cannot tell them apart. Larger integers and numbers beyond a double's range go
// by their text, so 1e400 is unlike 1E400 and 100000000000000000000 is unlike 1e20. Other
// fractions compare as doubles, which makes 1.00000000000000000000001 equal to 1 and 1e-400 equal
// to 0.
TEST(TreeMatcher, ScalarEqualityAndValueText) {
  struct ScalarCase {
    std::string left, right;
    bool equal;
    std::string leftText;
  };
  const std::vector<ScalarCase> cases = {
      {"1", "1.0", true, "1"},
      {"1e0", "1", true, "1"},
      {"-0", "0", true, "0"},
      {"0.5", "0.50", true, "0.5"},
      {"1.5", "2.5", false, "1.5"},
      {"9007199254740993", "9007199254740993", true, "9007199254740993"},
      {"9007199254740993", "9007199254740992", false, "9007199254740993"},
      {"1e300", "1e300", true, "1e300"},
      {"100000000000000000000", "100000000000000000000", true, "100000000000000000000"},
      {"100000000000000000000", "100000000000000000001", false, "100000000000000000000"},
      {"-9223372036854775809", "-9223372036854775808", false, "-9223372036854775809"},
      {"100000000000000000000", "1e20", false, "100000000000000000000"},
      {"1e400", "1e400", true, "1e400"},
      {"1e400", "1E400", false, "1e400"},
      {"1e400", "1e401", false, "1e400"},
      {"1e400", "0", false, "1e400"},
      {"-1e400", "1e400", false, "-1e400"},
      {"1e-400", "0", true, "0"},
      {"3.14159265358979323846264338327950288", "3.141592653589793", true, "3.14159265358979323846264338327950288"},
      {"1.00000000000000000000001", "1", true, "1"},
      {"\"a\\u0062\"", "\"ab\"", true, "\"ab\""},
      {"\"tab\\t\"", "\"tab\\t\"", true, "\"tab\\t\""},
      {"\"x\"", "\"y\"", false, "\"x\""},
      {"true", "true", true, "true"},
      {"true", "false", false, "true"},
      {"null", "null", true, "null"},
      {"null", "0", false, "null"},
  };
  simdjson::ondemand::parser parser;
  for (const ScalarCase& c : cases) {
    SCOPED_TRACE(c.left + " vs " + c.right);
    JsonDocument left;
    JsonDocument right;
    // An empty result means the text was parsed. Anything else ends the test before a root that
    // may not exist is used.
    ASSERT_EQ(loading_testing::parseText(left, parser, c.left), "");
    ASSERT_EQ(loading_testing::parseText(right, parser, c.right), "");
    EXPECT_EQ(scalarEqual(left, left.root, right, right.root), c.equal);
    EXPECT_EQ(valueText(left, left.root), c.leftText);
  }
}

// Values of different types score 0, and unequal scalars of one type score 0.4. Containers score
// by the share of equal parts: [1,2] and [2,3] have one of two in common, giving 0.5. In the
// object case only b is equal, and the differing a adds nothing, so that is 0.5 as well.
TEST(TreeMatcher, SimilarityOfValues) {
  struct SimilarityCase {
    std::string left, right;
    double expected;
  };
  const std::vector<SimilarityCase> cases = {
      {"1", "\"1\"", 0},
      {"1", "1.0", 1.0},
      {"1", "2", 0.4},
      {"[]", "[1]", 0},
      {"{}", "{}", 1.0},
      {"[1,2]", "[2,3]", 0.5},
      {"{\"a\":1,\"b\":2}", "{\"b\":2,\"a\":3}", 0.5},
      {"{\"a\":1}", "{\"b\":1}", 0},
  };
  simdjson::ondemand::parser parser;
  for (const SimilarityCase& c : cases) {
    SCOPED_TRACE(c.left + " vs " + c.right);
    JsonDocument left;
    JsonDocument right;
    ASSERT_EQ(loading_testing::parseText(left, parser, c.left), "");
    ASSERT_EQ(loading_testing::parseText(right, parser, c.right), "");
    EXPECT_DOUBLE_EQ(similarity(left, left.root, right, right.root), c.expected);
  }
}

}  // namespace
}  // namespace zt::json
