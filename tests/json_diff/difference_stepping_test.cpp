/*
 * Checks the walk from one difference to the next through stepDiff. Small documents are stepped
 * through completely, forwards and backwards, to fix which rows count as one difference. Further
 * tests fix single steps: from an id that two rows share, across the end of the list, and from an
 * id that does not exist. A step also returns the target's ancestors and the page of rows at each
 * level, so the row can be shown without further requests.
 */
#include <gtest/gtest.h>

#include <set>

#include "edit_test_support.h"

namespace zt::json {
namespace {

using namespace zt::json::testing;

TEST(DifferenceStepping, ListsEachDifferenceOnce) {
  struct Case {
    std::string name;
    std::string left;
    std::string right;
    Json filters;
    std::vector<std::string> expected;
  };
  // A row missing on one side or of another type counts once, however much it contains: "gone" has
  // ten members but is one step. An object present on both sides is not a stop itself; its changed
  // members are.
  const std::vector<Case> cases = {
      {"identical documents", "{\"a\":[1,2]}", "{\"a\":[1,2]}", Json::object(), {}},
      {"removed object counts once, changed members each",
       R"({"gone":{"a":1,"b":2,"c":3,"d":4,"e":5,"f":6,"g":7,"h":8,"i":9,"j":10},"obj":{"x":1,"y":2,"z":3}})",
       R"({"obj":{"x":5,"y":6,"z":7}})", Json::object(), {"$.gone", "$.obj.x", "$.obj.y", "$.obj.z"}},
      {"object against array: only the root", "{\"a\":1}", "[1]", Json::object(), {"$"}},
      {"type change and added member", R"({"t":{"k":1},"s":1})", R"({"t":[1],"s":1,"n":null})", Json::object(),
       {"$.t", "$.n"}},
      {"statusFilter prunes", R"({"x":1,"y":{"z":2,"w":3}})", R"({"x":2,"y":{"z":2},"v":0})",
       Json{{"statusFilter", "leftOnly"}}, {"$.y.w"}},
      {"query prunes", R"({"alpha":1,"beta":{"gamma":1}})", R"({"alpha":2,"beta":{"gamma":2}})",
       Json{{"query", "GAMMA"}}, {"$.beta.gamma"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    JsonCommands engine;
    ASSERT_EQ(openPair(engine, folder, c.left, c.right).value("kind", ""), "ok");
    EXPECT_EQ(stepThroughAll(engine, c.filters, false), c.expected);
    // Backwards starts at the last difference, so the whole walk is the forward list reversed.
    std::vector<std::string> reversed(c.expected.rbegin(), c.expected.rend());
    EXPECT_EQ(stepThroughAll(engine, c.filters, true), reversed);
    Json request = c.filters;
    // The total must follow the filters too, not the number of differences in the whole pair.
    const Json step = engine.stepDiff(request);
    EXPECT_EQ(step["total"], c.expected.size());
    if (c.expected.empty()) {
      EXPECT_EQ(step, (Json{{"targetId", nullptr}, {"index", -1}, {"total", 0}, {"ancestorIds", Json::array()},
                            {"pages", Json::object()}}));
    }
  }
}

// Ids are not escaped: a member "a.b" and the member b of a member a are both "$.a.b". A
// step from that id goes on from the first of the two.
TEST(DifferenceStepping, AnIdTwoRowsShareStepsOnFromTheFirst) {
  TempFolder folder;
  JsonCommands engine;
  ASSERT_EQ(openPair(engine, folder, R"({"a.b":1,"a":{"b":2},"c":1})", R"({"a.b":5,"a":{"b":3},"c":2})")
                .value("kind", ""),
            "ok");
  // The member "a.b" is at index 0, the nested b at 1 and $.c at 2. Counting from index 0, forward
  // reaches the nested row, as its ancestor $.a shows, and backward wraps to $.c.
  const Json forward = engine.stepDiff(Json{{"currentId", "$.a.b"}});
  EXPECT_EQ(forward["index"], 1);
  EXPECT_EQ(forward["targetId"], "$.a.b");
  EXPECT_EQ(forward["ancestorIds"], (Json{"$", "$.a"}));
  const Json backward = engine.stepDiff(Json{{"currentId", "$.a.b"}, {"delta", -1}});
  EXPECT_EQ(backward["index"], 2);
  EXPECT_EQ(backward["targetId"], "$.c");
}

TEST(DifferenceStepping, WrapsAndReturnsThePagesAlongThePath) {
  // 30 changed members inside $.inner: the 25th (index 24) is on the page at offset 20.
  Json left = Json::object();
  Json right = Json::object();
  for (int i = 0; i < 30; ++i) {
    char key[8];
    // Two digits make the order by name equal the order by number, so m24 is at index 24 even if
    // members are sorted by name.
    std::snprintf(key, sizeof key, "m%02d", i);
    left["inner"][key] = i;
    right["inner"][key] = i + 100;
  }
  // An equal member on both sides, which must not add to the total of 30.
  left["z"] = 1;
  right["z"] = 1;
  TempFolder folder;
  JsonCommands engine;
  ASSERT_EQ(openPair(engine, folder, left.dump(2), right.dump(2)).value("kind", ""), "ok");

  const Json first = engine.stepDiff(Json{{"limit", 10}});
  EXPECT_EQ(first["targetId"], "$.inner.m00");
  EXPECT_EQ(first["index"], 0);
  EXPECT_EQ(first["total"], 30);
  EXPECT_EQ(first["ancestorIds"], (Json{"$", "$.inner"}));

  // The step goes from index 23 to 24. With 10 rows to a page that is the page at offset 20, where
  // the row sits at 24 - 20 = 4. In the root's page $.inner is the first row, hence offset 0
  // there.
  const Json target = engine.stepDiff(Json{{"limit", 10}, {"currentId", "$.inner.m23"}});
  EXPECT_EQ(target["targetId"], "$.inner.m24");
  EXPECT_EQ(target["pages"]["$.inner"]["offset"], 20);
  EXPECT_EQ(target["pages"]["$.inner"]["limit"], 10);
  EXPECT_EQ(target["pages"]["$.inner"]["items"][4]["id"], "$.inner.m24");
  EXPECT_EQ(target["pages"]["$"]["offset"], 0);

  EXPECT_EQ(engine.stepDiff(Json{{"currentId", "$.inner.m29"}})["targetId"], "$.inner.m00");
  EXPECT_EQ(engine.stepDiff(Json{{"currentId", "$.inner.m00"}, {"delta", -1}})["targetId"], "$.inner.m29");
  // From an unknown id the size of delta does not count: -5 gives the last difference, not the
  // fifth from the end, and 0 behaves like a step forward and gives the first.
  EXPECT_EQ(engine.stepDiff(Json{{"currentId", "unknown"}, {"delta", -5}})["targetId"], "$.inner.m29");
  EXPECT_EQ(engine.stepDiff(Json{{"currentId", "unknown"}, {"delta", 0}})["targetId"], "$.inner.m00");

  JsonCommands closed;
  EXPECT_EQ(closed.stepDiff(Json::object()), (Json{{"error", "No JSON comparison session is open."}}));
}

}  // namespace
}  // namespace zt::json
