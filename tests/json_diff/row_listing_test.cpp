// json.children, the filters, previews, row JSON and the snapshot's opening.
#include "json_diff/row_listing.h"

#include <gtest/gtest.h>

#include "tests/json_diff/json_commands.h"
#include "json_diff/session_snapshot.h"
#include "json_test_support.h"

namespace zt::json {
namespace {

using loading_testing::ScratchFolder;
using loading_testing::writeBytes;

// Owns the scratch folder and the engine of one test. Call open before children: children answers
// from the pair the engine has open.
class EngineFixture {
 public:
  // The type and the two paths are set after the caller's fields, so a request in extra can add
  // filters or limits but cannot redirect the files. Opening again reuses the same two file names.
  Json open(const std::string& left, const std::string& right, Json extra = Json::object()) {
    writeBytes(folder.path / "left.json", left);
    writeBytes(folder.path / "right.json", right);
    extra["type"] = "json.open";
    extra["leftPath"] = (folder.path / "left.json").string();
    extra["rightPath"] = (folder.path / "right.json").string();
    return engine.open(extra, {});
  }
  Json children(Json request) { return engine.children(request); }

  ScratchFolder folder;
  testing::JsonCommands engine;
};

// Builds an object whose members share one value: a count of 2 and the value 1 give
// {"k0":1,"k1":1}, and a count of 0 gives {}. The value is pasted in as raw JSON, so a string
// needs its own quotes.
std::string manyMembers(int count, const std::string& value) {
  std::string text = "{";
  for (int i = 0; i < count; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + value;
  return text + "}";
}

// Keeps the page order, so comparing the result checks the order of the rows as well as their
// presence.
std::vector<std::string> ids(const Json& page) {
  std::vector<std::string> out;
  for (const Json& item : page["items"]) out.push_back(item["id"]);
  return out;
}

TEST(RowListing, PagesClampAndFilter) {
  EngineFixture fixture;
  // The pair yields one root row for each situation: an equal value, a changed one, a removed one,
  // an object that lost a member, an array that gained an element, a change from object to array,
  // and a member found on the right alone. That makes 7 rows, 6 of them differing; the right-only
  // row comes last.
  const std::string left =
      R"({"same":1,"changed":1,"gone":1,"box":{"inner":1,"drop":2},"list":[1,2],"typed":{"a":1}})";
  const std::string right = R"({"same":1,"changed":2,"new":1,"box":{"inner":1},"list":[1,2,3],"typed":[1]})";
  ASSERT_EQ(fixture.open(left, right)["kind"], "ok");
  struct PageCase {
    std::string name;
    Json request;
    std::vector<std::string> items;
    // Rows that pass the filters, counted before offset and limit cut the page: offset 2 with
    // limit 2 returns two rows but still reports 6.
    std::size_t filteredTotal;
    // The values the answer reports after clamping. A limit of 0 or -4 becomes 1 and an offset of
    // -3 becomes 0, while an offset of 50 stays 50 although the page is then empty.
    std::size_t offset, limit;
  };
  const std::vector<PageCase> cases = {
      {"defaults hide same rows", Json::object(), {"$.changed", "$.gone", "$.box", "$.list", "$.typed", "$.new"}, 6, 0,
       200},
      {"all rows", {{"onlyDiff", false}},
       {"$.same", "$.changed", "$.gone", "$.box", "$.list", "$.typed", "$.new"}, 7, 0, 200},
      {"limit 0 is one row", {{"limit", 0}}, {"$.changed"}, 6, 0, 1},
      {"negative limit is one row", {{"limit", -4}}, {"$.changed"}, 6, 0, 1},
      {"offset and limit", {{"offset", 2}, {"limit", 2}}, {"$.box", "$.list"}, 6, 2, 2},
      {"negative offset", {{"offset", -3}, {"limit", 1}}, {"$.changed"}, 6, 0, 1},
      {"offset beyond the end", {{"offset", 50}}, {}, 6, 50, 200},
      {"changed, containers included", {{"statusFilter", "changed"}}, {"$.changed", "$.box", "$.list", "$.typed"}, 4,
       0, 200},
      {"leftOnly shows a container holding a removed member", {{"statusFilter", "leftOnly"}}, {"$.gone", "$.box"}, 2,
       0, 200},
      {"rightOnly", {{"statusFilter", "rightOnly"}}, {"$.list", "$.new"}, 2, 0, 200},
      {"unknown filter shows all", {{"statusFilter", "weird"}}, {"$.changed", "$.gone", "$.box", "$.list", "$.typed",
                                                                  "$.new"}, 6, 0, 200},
      {"query on a label, any case", {{"query", "TYP"}}, {"$.typed"}, 1, 0, 200},
      {"query on values, raw text and child rows", {{"query", "2"}, {"onlyDiff", false}},
       {"$.changed", "$.box", "$.list"}, 3, 0, 200},
      {"query inside an expanded row", {{"query", "drop"}}, {"$.box"}, 1, 0, 200},
      {"nested parent", {{"parentId", "$.box"}}, {"$.box.drop"}, 1, 0, 200},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Json page = fixture.children(c.request);
    EXPECT_EQ(ids(page), c.items);
    EXPECT_EQ(page["filteredTotal"], c.filteredTotal);
    EXPECT_EQ(page["offset"], c.offset);
    EXPECT_EQ(page["limit"], c.limit);
    EXPECT_EQ(page["parentId"], c.request.value("parentId", "$"));
  }
  // An unknown parent is answered by an object holding the error alone; a scalar row is a valid
  // parent that merely has no children.
  EXPECT_EQ(fixture.children({{"parentId", "$.nope"}}), Json({{"error", "Node not found: $.nope"}}));
  EXPECT_EQ(fixture.children({{"parentId", "$.same"}})["totalChildren"], 0);
}

TEST(RowListing, LargePagesStopAtFiveThousand) {
  EngineFixture fixture;
  ASSERT_EQ(fixture.open(manyMembers(6000, "1"), manyMembers(6000, "2"))["kind"], "ok");
  // The requested limit is cut to 5000 and reported that way, while both totals still count the
  // 6000 rows.
  const Json page = fixture.children({{"limit", 100000}});
  EXPECT_EQ(page["items"].size(), 5000u);
  EXPECT_EQ(page["limit"], 5000);
  EXPECT_EQ(page["filteredTotal"], 6000);
  EXPECT_EQ(page["totalChildren"], 6000);
}

TEST(RowListing, QueryReachesIntoUnopenedSubtreesAsText) {
  EngineFixture fixture;
  // Both sides get the same subtree, so its row has status same; the member c is there to make the
  // documents differ.
  const std::string deep = R"({"x":{"y":{"needle":"Hay"}}})";
  ASSERT_EQ(fixture.open(R"({"deep":)" + deep + R"(,"c":1})", R"({"deep":)" + deep + R"(,"c":2})")["kind"], "ok");
  EXPECT_EQ(ids(fixture.children({{"query", "needle"}, {"onlyDiff", false}})), std::vector<std::string>{"$.deep"});
  EXPECT_EQ(ids(fixture.children({{"query", "hAY"}, {"onlyDiff", false}})), std::vector<std::string>{"$.deep"});
  // Here onlyDiff is left at its default, which hides the equal row even though its text matches
  // the query.
  EXPECT_TRUE(ids(fixture.children({{"query", "needle"}})).empty());
  // Once opened, the search goes through the rows and finds the same.
  fixture.children({{"parentId", "$.deep"}, {"onlyDiff", false}});
  EXPECT_EQ(ids(fixture.children({{"query", "needle"}, {"onlyDiff", false}})), std::vector<std::string>{"$.deep"});
}

// The query is found anywhere in a label, in any ASCII case: past false starts, at the
// very end, as the whole label, and beginning with a byte that is no letter.
TEST(RowListing, QueriesMatchLabelsInAnyCase) {
  JsonSession session;
  loading_testing::loadSession(session, R"({"MisSissiPPi":true,"a-1_b":true,"\u00fcber":true})",
                               R"({"MisSissiPPi":true,"a-1_b":true,"\u00fcber":true})");
  struct QueryCase {
    // The query has to arrive in lower case already; the label keeps its own case.
    std::string rowId, loweredQuery;
    bool matches;
  };
  const std::vector<QueryCase> cases = {
      {"$.MisSissiPPi", "ssip", true},         {"$.MisSissiPPi", "ppi", true},
      {"$.MisSissiPPi", "mississippi", true},  {"$.MisSissiPPi", "mississippis", false},
      {"$.MisSissiPPi", "sis", true},          {"$.MisSissiPPi", "sip", true},
      {"$.MisSissiPPi", "ssis", true},         {"$.MisSissiPPi", "pis", false},
      {"$.a-1_b", "-1_", true},                {"$.a-1_b", "1_b", true},
      {"$.a-1_b", "_a", false},                {"$.\u00fcber", "\u00fcb", true},
      {"$.\u00fcber", "ber", true},           {"$.\u00fcber", "uber", false},
  };
  for (const QueryCase& c : cases) {
    const std::uint32_t row = session.findRow(c.rowId);
    // Stops before an unknown id could pass kNoIndex on as a row.
    ASSERT_NE(row, kNoIndex) << c.rowId;
    EXPECT_EQ(matchesQuery(session, row, c.loweredQuery, false), c.matches) << c.rowId << " " << c.loweredQuery;
  }
}

TEST(RowListing, RowJsonAndPreviews) {
  EngineFixture fixture;
  const std::string longText(200, 'x');
  const std::string wide = std::string(159, 'a') + "\xC3\xA9" + "tail";  // the cut falls inside é
  const std::string left = R"({"s":")" + longText + R"(","w":")" + wide +
                           R"(","nl":"a\nb\tc\r","n":1.50,"t":true,"z":null,"arr":[{"id":1},{"id":2}]})";
  const std::string right = R"({"s":"y","w":"v","nl":"q","n":2,"t":false,"z":0,"arr":[{"id":2},{"id":1}]})";
  ASSERT_EQ(fixture.open(left, right)["kind"], "ok");
  const Json page = fixture.children({{"limit", 50}});
  ASSERT_EQ(page["items"].size(), 6u);  // the reordered array matches by key: same
  // Lookup by id keeps the checks below independent of the row order.
  std::map<std::string, Json> byId;
  for (const Json& item : page["items"]) byId[item["id"]] = item;
  EXPECT_EQ(byId["$.s"]["a"]["preview"], "\"" + std::string(160, 'x') + "\u2026\"");
  // The limit is 160 bytes. Byte 160 is the first half of the two-byte letter, so the preview
  // falls back to 159 bytes instead of ending in broken UTF-8.
  EXPECT_EQ(byId["$.w"]["a"]["preview"], "\"" + std::string(159, 'a') + "\u2026\"");
  EXPECT_EQ(byId["$.nl"]["a"]["preview"], "\"a\\nb\\tc\\r\"");
  // The preview keeps the spelling of the source; a number printed from its value would lose the
  // trailing zero.
  EXPECT_EQ(byId["$.n"]["a"]["preview"], "1.50");
  EXPECT_EQ(byId["$.t"]["b"]["preview"], "false");
  // null against 0 is a difference of kind, reported as "type" and not as "changed".
  EXPECT_EQ(byId["$.z"]["status"], "type");
  EXPECT_EQ(byId["$.z"]["a"]["preview"], "null");
  // The offsets are half open: from is the opening bracket and to is one past the closing one.
  // Since each text ends in ]} that is size - 1. entryFrom points at the quote that opens the key,
  // so it lies before from.
  const Json expectedArray = {
      {"id", "$.arr"},
      {"label", "arr"},
      {"kind", "array"},
      {"status", "same"},
      {"hasChildren", true},  // listed with onlyDiff false
      {"counts", {{"changed", 0}, {"added", 0}, {"removed", 0}}},
      {"a", {{"kind", "array"}, {"preview", "[{\u2026}, {\u2026}]"}, {"childCount", 2}, {"from", left.find("[{")},
             {"to", left.size() - 1}, {"entryFrom", left.find("\"arr\"")}}},
      {"b", {{"kind", "array"}, {"preview", "[{\u2026}, {\u2026}]"}, {"childCount", 2}, {"from", right.find("[{")},
             {"to", right.size() - 1}, {"entryFrom", right.find("\"arr\"")}}},
      {"match", {{"mode", "key"}, {"candidates", {"id"}}, {"auto", true}, {"field", "id"}}},
      {"orderDiffers", true},
  };
  const Json all = fixture.children({{"onlyDiff", false}, {"limit", 50}});
  EXPECT_EQ(all["items"][6], expectedArray);
  const Json unopened = fixture.children({{"parentId", "$.arr"}, {"onlyDiff", false}});
  // The rows follow the left order although the right array is reversed.
  EXPECT_EQ(ids(unopened), (std::vector<std::string>{"$.arr[id=1]", "$.arr[id=2]"}));
}

// An object or array shows its first members, one level deep, as many as fit in about 100
// bytes; keys that are not names are quoted. (Collapsed stores answer alike: node_store_test.)
TEST(RowListing, ContainerPreviewsShowTheirFirstMembers) {
  // The members of city are chosen to run past the limit, so "long" and "more" end up behind the
  // final ellipsis.
  const std::string left = R"({"city":{"id":7,"name":"Hamburg","tags":["port","north"],"meta":{},"list":[],)"
                           R"("sub":{"x":1},"long":")" + std::string(60, 'x') + R"(","more":1},)"
                           R"("odd":{"two words":1,"é":2,"":3,"9lives":4,"_$ok1":5},)"
                           R"("arr":[1,"a\nb",null,true,[2],-0.5],"empty":{},"none":[],)"
                           R"("big":{"k":")" + std::string(100, 'y') + R"("}})";
  struct Case {
    std::string id;
    std::string preview;
  };
  // Nested containers show as {} or [] when empty and with an ellipsis inside when not. A key such
  // as 9lives is quoted because it starts with a digit, while _$ok1 is not. A string inside a
  // container preview is cut after 40 characters, far sooner than in its own row.
  const std::vector<Case> cases = {
      {"$.city", "{id: 7, name: \"Hamburg\", tags: [\u2026], meta: {}, list: [], sub: {\u2026}, \u2026}"},
      {"$.odd", "{\"two words\": 1, \"\u00e9\": 2, \"\": 3, \"9lives\": 4, _$ok1: 5}"},
      {"$.arr", "[1, \"a\\nb\", null, true, [\u2026], -0.5]"},
      {"$.empty", "{}"},
      {"$.none", "[]"},
      {"$.big", "{k: \"" + std::string(40, 'y') + "\u2026\"}"},
  };
  EngineFixture fixture;
  ASSERT_EQ(fixture.open(left, "{}")["kind"], "ok");
  const Json page = fixture.children({{"onlyDiff", false}, {"limit", 50}});
  std::map<std::string, Json> byId;
  for (const Json& item : page["items"]) byId[item["id"]] = item;
  for (const Case& c : cases) EXPECT_EQ(byId[c.id]["a"]["preview"], c.preview) << c.id;
}

TEST(RowListing, SnapshotOpening) {
  EngineFixture fixture;
  const std::string left = R"({"a":{"b":{"c":1}},"d":[1,2],"e":{"f":1},"g":5})";
  const std::string right = R"({"a":{"b":{"c":2}},"d":[1,3],"e":{"f":1},"g":5})";
  struct OpeningCase {
    std::string name;
    Json request;
    std::vector<std::string> expandedIds;
  };
  // Automatic opening goes level by level, which puts $.d before $.a.b. Given ids keep their order
  // and their repeats; entries that are no string or name no row are dropped, and if nothing
  // usable is left the root is opened.
  const std::vector<OpeningCase> cases = {
      {"automatic", Json::object(), {"$", "$.a", "$.d", "$.a.b"}},
      {"automatic without onlyDiff", {{"onlyDiff", false}}, {"$", "$.a", "$.d", "$.e", "$.a.b"}},
      {"automatic with a query", {{"query", "C"}}, {"$", "$.a", "$.a.b"}},
      {"given ids kept in order", {{"expandedIds", {"$.d", 7, "$.nope", "$"}}}, {"$.d", "$"}},
      {"given ids below an unopened parent", {{"expandedIds", {"$.e", "$.e"}}}, {"$.e", "$.e"}},
      {"empty list opens the root", {{"expandedIds", Json::array()}}, {"$"}},
      {"unknown ids open the root", {{"expandedIds", {"$.x", "$.y"}}}, {"$"}},
      {"null: automatic", {{"expandedIds", nullptr}}, {"$", "$.a", "$.d", "$.a.b"}},
  };
  for (const OpeningCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case opens the pair anew, so rows expanded by the case before do not count.
    const Json snapshot = fixture.open(left, right, c.request);
    ASSERT_EQ(snapshot["kind"], "ok");
    EXPECT_EQ(snapshot["expandedIds"], Json(c.expandedIds));
    for (const std::string& id : c.expandedIds) {
      // Every page is the one json.children gives for the same row and filters.
      Json listing = c.request;
      // The remaining fields are the filters both calls share; expandedIds concerns the opening
      // alone.
      listing.erase("expandedIds");
      listing["parentId"] = id;
      EXPECT_EQ(snapshot["pages"][id], fixture.children(listing)) << id;
    }
    // The two leaves are $.a.b.c and the second element of $.d, whatever the filters of the case.
    EXPECT_EQ(snapshot["diffLeafTotal"], 2);
  }
  // The opening clamps its page limit to a narrower range than json.children does: 3 is raised to
  // 10, and 9000 is lowered to 2000 rather than 5000.
  EXPECT_EQ(fixture.open(left, right, {{"limit", 3}})["pages"]["$"]["limit"], 10);
  EXPECT_EQ(fixture.open(left, right, {{"limit", 9000}})["pages"]["$"]["limit"], 2000);
}

TEST(RowListing, OpeningStaysWithinItsBudget) {
  // 30 changed objects of 10 changed members each: the root's 30 rows, then as many
  // objects as fit into what is left of 120 rows.
  std::string left = "{";
  std::string right = "{";
  for (int i = 0; i < 30; ++i) {
    left += (i ? ",\"o" : "\"o") + std::to_string(i) + "\":" + manyMembers(10, "1");
    right += (i ? ",\"o" : "\"o") + std::to_string(i) + "\":" + manyMembers(10, "2");
  }
  EngineFixture fixture;
  const Json snapshot = fixture.open(left + "}", right + "}");
  ASSERT_EQ(snapshot["kind"], "ok");
  // The root takes 30 of the 120 rows and the 90 left hold 9 objects of 10 rows. Entry 0 is the
  // root, so entry 9 is the ninth object, o8.
  EXPECT_EQ(snapshot["expandedIds"].size(), 1u + 9u);
  EXPECT_EQ(snapshot["expandedIds"][9], "$.o8");
}

TEST(RowListing, IdenticalDocumentsOpenNothingWhenOnlyDifferencesShow) {
  EngineFixture fixture;
  const std::string text = R"({"a":{"b":1},"c":[1,2]})";
  const Json snapshot = fixture.open(text, text);
  EXPECT_EQ(snapshot["root"]["status"], "same");
  // hasChildren follows the filter: the root has two members, but neither would be listed while
  // equal rows are hidden.
  EXPECT_EQ(snapshot["root"]["hasChildren"], false);
  EXPECT_EQ(snapshot["diffLeafTotal"], 0);
  EXPECT_EQ(snapshot["expandedIds"], Json::array());
  EXPECT_EQ(snapshot["pages"], Json::object());
  const Json all = fixture.open(text, text, {{"onlyDiff", false}});
  // With equal rows shown, the same documents open automatically down to both containers.
  EXPECT_EQ(all["expandedIds"], Json({"$", "$.a", "$.c"}));
  EXPECT_EQ(all["pages"]["$"]["filteredTotal"], 2);
}

}  // namespace
}  // namespace zt::json
