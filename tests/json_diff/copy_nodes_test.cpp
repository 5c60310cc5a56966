/*
 * Copies chosen difference rows from one side of an open comparison to the other and compares the
 * target's text byte for byte. Each table case writes two documents, opens them as a pair, calls
 * copyNodes with row ids and then reads both sides back, so a stray space or line break fails the
 * test. A second test covers calls that change nothing: refused arguments and rows that are
 * skipped with a reason.
 */
#include <gtest/gtest.h>

#include "edit_test_support.h"

namespace zt::json {
namespace {

using namespace zt::json::testing;

// The three bytes of the UTF-8 byte-order mark; replacing the root must leave them in front of the
// new text.
const std::string kBom = "\xEF\xBB\xBF";

TEST(CopyNodes, KeepsTheTargetLayout) {
  struct Case {
    std::string name;
    std::string left;
    std::string right;
    std::vector<std::string> ids;
    std::string expectedTarget;  // the text of the side copied to
    // Not the number of ids: removing $.a and $.b while inserting $.z in their place counts as 1,
    // as does a row given together with its own descendant, but changing $.o and inserting $.n
    // counts as 2.
    int appliedCount;
    // With ".ndjson" the document is a stream of records, one to a line, and rows are named by
    // their id member, as in $[id=2].
    std::string extension = ".json";
    // The side copied from: "a" is the left document and "b" the right one, and the other side is
    // the target.
    std::string from = "a";
  };
  // Inner lines of copied text shift by the difference in indent width. A member moved from 2
  // spaces to 4 has its "x" line go from 4 to 6, and one moved from 4 spaces to two tabs has its
  // inner line go from 6 spaces to 4, still as spaces.
  const std::vector<Case> cases = {
      {"changed scalar", R"({"a": 1, "b": 2})", R"({"a": 1, "b": 3})", {"$.b"}, R"({"a": 1, "b": 2})", 1},
      {"member inserted after its predecessor, re-indented",
       "{\n  \"a\": 1,\n  \"new\": {\n    \"x\": true\n  },\n  \"b\": 2\n}", "{\n    \"a\": 1,\n    \"b\": 2\n}",
       {"$.new"}, "{\n    \"a\": 1,\n    \"new\": {\n      \"x\": true\n    },\n    \"b\": 2\n}", 1},
      {"a \"\\r\\n\" target keeps \"\\r\\n\"", R"({"a":1,"n":2})", "{\r\n  \"a\": 1\r\n}", {"$.n"},
       "{\r\n  \"a\": 1,\r\n  \"n\":2\r\n}", 1},
      {"into an empty object from a multi-line one", "{\n  \"o\": {\n    \"k\": 1\n  }\n}", "{\n  \"o\": {}\n}",
       {"$.o.k"}, "{\n  \"o\": {\n    \"k\": 1\n  }\n}", 1},
      {"into an empty object from a one-line one", R"({"o":{"k":1}})", "{\n  \"o\": {}\n}", {"$.o.k"},
       "{\n  \"o\": {\"k\":1}\n}", 1},
      {"member only on b removed with its separator", R"({"a":1,"c":3})", "{\n  \"a\": 1,\n  \"b\": 2,\n  \"c\": 3\n}",
       {"$.b"}, "{\n  \"a\": 1,\n  \"c\": 3\n}", 1},
      {"last member removed", R"({"a":1})", R"({"a": 1, "b": 2})", {"$.b"}, R"({"a": 1})", 1},
      {"first member removed", R"({"b":2})", R"({"a": 1, "b": 2})", {"$.a"}, R"({"b": 2})", 1},
      {"every member removed, one inserted", R"({"z":0})", R"({"a": 1, "b": 2})", {"$.a", "$.b", "$.z"},
       R"({"z":0})", 1},
      {"all members removed", R"({})", "{\n  \"a\": 1,\n  \"b\": 2\n}", {"$.a", "$.b"}, R"({})", 1},
      {"insert at the front", R"({"n":0,"a":1})", R"({"a": 1})", {"$.n"}, R"({"n":0, "a": 1})", 1},
      {"array element inserted between anchors", "[1, 2, 3]", "[1, 3]", {"$[1]"}, "[1, 2, 3]", 1},
      {"a row and its descendant copy once", R"({"o":{"x":1,"y":2}})", R"({"o":{"x":5,"y":6}})", {"$.o.x", "$.o"},
       R"({"o":{"x":1,"y":2}})", 1},
      {"root row replaces everything after the byte-order mark", kBom + R"({"a":1})", kBom + "[2]", {"$"},
       kBom + R"({"a":1})", 1},
      {"record inserted as a new line", "{\"id\":1}\n{\"id\":2}\n{\"id\":3}\n", "{\"id\":1}\n{\"id\":3}\n",
       {"$[id=2]"}, "{\"id\":1}\n{\"id\":2}\n{\"id\":3}\n", 1, ".ndjson"},
      {"record inserted into a \"\\r\\n\" stream", "{\"id\":1}\n{\"id\":2}\n{\"id\":3}\n",
       "{\"id\":1}\r\n{\"id\":3}\r\n", {"$[id=2]"}, "{\"id\":1}\r\n{\"id\":2}\r\n{\"id\":3}\r\n", 1, ".ndjson"},
      {"record line removed", "{\"id\":1}\n", "{\"id\":1}\n{\"id\":9}\n", {"$[id=9]"}, "{\"id\":1}\n", 1,
       ".ndjson"},
      {"record replaced", "{\"id\":1,\"v\":1}\n", "{\"id\":1, \"v\":2}\n", {"$[id=1]"}, "{\"id\":1,\"v\":1}\n", 1,
       ".ndjson"},
      {"unknown and non-string ids are ignored", R"({"a":1})", R"({"a":2})", {"nope", "$.a"}, R"({"a":1})", 1},
      {"record line removed from a \"\\r\\n\" stream", "{\"id\":1}\n{\"id\":2}\n", "{\"id\":1}\r\n{\"id\":9}\r\n{\"id\":2}",
       {"$[id=9]"}, "{\"id\":1}\r\n{\"id\":2}", 1, ".ndjson"},
      {"every record replaced by the source records", "{\"id\":5}\n{\"id\":6}\n", "\xEF\xBB\xBF{\"id\":1}\r\n",
       {"$[id=1]", "$[id=5]", "$[id=6]"}, "\xEF\xBB\xBF{\"id\":5}\r\n{\"id\":6}\r\n", 1, ".ndjson"},
      {"leading record inserted before the first kept one", "{\"id\":0}\n{\"id\":1}\n", "{\"id\":1}\n",
       {"$[id=0]"}, "{\"id\":0}\n{\"id\":1}\n", 1, ".ndjson"},
      {"copied from b into a tab-indented a",
       "{\n\t\"a\": {\n\t\t\"x\": 1\n\t}\n}", "{\n  \"a\": {\n    \"x\": 1,\n    \"y\": [\n      1\n    ]\n  }\n}",
       {"$.a.y"}, "{\n\t\"a\": {\n\t\t\"x\": 1,\n\t\t\"y\": [\n    1\n  ]\n\t}\n}", 1, ".json", "b"},
      {"copied text takes the target's line breaks", "{\r\n  \"o\": {\r\n    \"k\": 1\r\n  },\r\n  \"n\": [\r\n    2\r\n  ]\r\n}",
       "{\n  \"o\": {}\n}", {"$.o", "$.n"}, "{\n  \"o\": {\n    \"k\": 1\n  },\n  \"n\": [\n    2\n  ]\n}", 2},
      {"removed from a when copying from b", R"({"a":1,"b":2})", R"({"b":2})", {"$.a"}, R"({"b":2})", 1, ".json", "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    JsonCommands engine;
    ASSERT_EQ(openPair(engine, folder, c.left, c.right, c.extension).value("kind", ""), "ok");
    Json ids = Json::array();
    for (const std::string& id : c.ids) ids.push_back(id);
    // A number among the ids must be passed over without an error and without changing
    // appliedCount, so it is added to every case.
    ids.push_back(7);
    const Json result = engine.copyNodes(Json{{"from", c.from}, {"nodeIds", ids}});
    ASSERT_FALSE(result.contains("error")) << result.dump();
    EXPECT_EQ(result["appliedCount"], c.appliedCount);
    const bool toRight = c.from == "a";
    EXPECT_EQ(sideText(engine, toRight ? "b" : "a"), c.expectedTarget);
    // The source side must keep its exact text, whatever was copied out of it.
    EXPECT_EQ(sideText(engine, c.from), toRight ? c.left : c.right);
    // Only the target becomes dirty and gains an undo step; with "a" as the source that is b.
    EXPECT_EQ(result["dirty"], (Json{{"a", !toRight}, {"b", toRight}}));
    EXPECT_EQ(result["canUndo"], (Json{{"a", !toRight}, {"b", toRight}}));
    // The ids of each case cover all the differences of its pair, so none may be left after the
    // copy.
    EXPECT_EQ(result["diffLeafTotal"], 0);
  }
}

TEST(CopyNodes, SkipsAndRefuses) {
  TempFolder folder;
  JsonCommands engine;
  EXPECT_EQ(engine.copyNodes(Json{{"nodeIds", {"$"}}}), (Json{{"error", "No JSON comparison session is open."}}));
  ASSERT_EQ(openPair(engine, folder, R"({"a":1,"b":2,"o":{"k":1}})", R"({"a":1,"b":3})").value("kind", ""), "ok");
  // An empty array passes the check of the argument's type and is refused later, with another
  // message than a missing or non-array 'nodeIds'.
  const Json refused{{"error", "copyNodes requires a non-empty 'nodeIds' array."}};
  const Json invalid{{"error", "json.copyNodes requires array 'nodeIds'."}};
  EXPECT_EQ(engine.copyNodes(Json::object()), invalid);
  EXPECT_EQ(engine.copyNodes(Json{{"nodeIds", Json::array()}}), refused);
  EXPECT_EQ(engine.copyNodes(Json{{"nodeIds", "$.b"}}), invalid);

  struct Case {
    std::string name;
    Json nodeIds;
    std::string skipReason;  // "" when none is reported
  };
  engine.children(Json{{"parentId", "$.o"}});  // builds the rows of the removed object
  // Side b has no "o" at all, so $.o.k has no object to go into and is skipped; the parent is not
  // created for it.
  const std::vector<Case> cases = {
      {"only identical rows", {"$.a"}, "same"},
      {"child of an object missing on the target", {"$.o.k"}, "parentMissing"},
      {"the first reason met is reported", {"$.o.k", "$.a"}, "parentMissing"},
      {"only unknown ids", {"nope"}, ""},
  };
  // The cases can share one engine because none of them changes the documents.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Json result = engine.copyNodes(Json{{"nodeIds", c.nodeIds}});
    EXPECT_EQ(result["appliedCount"], 0);
    if (c.skipReason.empty()) {
      EXPECT_FALSE(result.contains("skipReason"));
    } else {
      EXPECT_EQ(result["skipReason"], c.skipReason);
    }
    // A call that applies nothing must not leave an empty undo step behind or mark a side as
    // edited.
    EXPECT_EQ(result["dirty"], (Json{{"a", false}, {"b", false}}));
    EXPECT_EQ(result["canUndo"], (Json{{"a", false}, {"b", false}}));
  }
  // A skipped row does not stop the others.
  const Json mixed = engine.copyNodes(Json{{"nodeIds", {"$.a", "$.b"}}});
  // $.a is identical and skipped while $.b is copied, giving 1. The object "o" was not asked for
  // and stays absent from b.
  EXPECT_EQ(mixed["appliedCount"], 1);
  EXPECT_EQ(sideText(engine, "b"), R"({"a":1,"b":2})");
}

}  // namespace
}  // namespace zt::json
