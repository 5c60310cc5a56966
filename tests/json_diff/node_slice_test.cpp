/*
 * Asks the engine for pieces of the two compared texts, chosen by node id or by byte range, and
 * checks the text, offsets and truncation it reports. One table of requests runs against a single
 * open session, with a pretty-printed left text and a compact right one, so that indentation,
 * clamping and size limits show up as exact values. Failed lookups are tested separately.
 */
#include <gtest/gtest.h>

#include "edit_test_support.h"

namespace zt::json {
namespace {

using namespace zt::json::testing;

TEST(NodeSlice, SlicesNodesAndRanges) {
  const std::string euro = "\xE2\x82\xAC";
  // The quote and the x's fill 65,534 bytes, so the three-byte euro sign takes offsets 65534 to
  // 65536. A cut at 65,536 would keep two of its three bytes, hence the expected text stops before
  // it.
  const std::string longValue = std::string(65533, 'x') + euro + std::string(34462, 'y');  // 100,000 bytes quoted
  const std::string left = "{\n  \"outer\": {\n        \"deep\": {\n          \"k\": 1\n        }\n  },\n  \"long\": \"" +
                           longValue + "\",\n  \"gone\": true\n}";
  const std::string right = "{\"outer\":{\"deep\":{\"k\":2}},\"long\":\"z\",\"new\":[1,2]}";
  TempFolder folder;
  JsonCommands engine;
  ASSERT_EQ(openPair(engine, folder, left, right).value("kind", ""), "ok");

  struct Case {
    std::string name;
    Json request;
    Json expected;  // members compared one by one
  };
  // totalBytes counts the source before indentation is removed: the deep object spans 28 bytes,
  // though its returned text has 12. In ranges, to is exclusive: 2 to 9 gives seven bytes, with
  // leading spaces kept.
  const std::vector<Case> cases = {
      {"deep object loses the indentation of its first line",
       {{"nodeId", "$.outer.deep"}},
       {{"side", "a"}, {"exists", true}, {"text", "{\n  \"k\": 1\n}"}, {"truncated", false}, {"totalBytes", 28}}},
      {"other side, compact", {{"side", "b"}, {"nodeId", "$.outer.deep"}}, {{"side", "b"}, {"text", "{\"k\":2}"}}},
      {"side text other than b reads a", {{"side", "B"}, {"nodeId", "$.gone"}}, {{"side", "B"}, {"text", "true"}}},
      {"row only on b sliced on a",
       {{"side", "a"}, {"nodeId", "$.new"}},
       {{"side", "a"}, {"exists", false}, {"text", ""}, {"totalBytes", 0}, {"truncated", false}}},
      {"a long value is cut before a character that straddles the cut",
       {{"nodeId", "$.long"}},
       {{"totalBytes", 100000}, {"truncated", true}, {"text", "\"" + std::string(65533, 'x')}}},
      {"maxBytes below 256 is raised", {{"nodeId", "$.long"}, {"maxBytes", 10}},
       {{"text", "\"" + std::string(255, 'x')}, {"truncated", true}}},
      {"range without a node", {{"from", 2}, {"to", 9}}, {{"from", 2}, {"to", 9}, {"text", "  \"oute"}}},
      {"to below from", {{"from", 10}, {"to", 5}}, {{"from", 10}, {"to", 10}, {"text", ""}, {"totalBytes", 0}}},
      {"offsets past the end are clamped",
       {{"side", "b"}, {"from", 1000}, {"to", 5000}},
       {{"from", right.size()}, {"to", right.size()}, {"text", ""}}},
      {"negative from counts as 0", {{"side", "b"}, {"from", -4}, {"to", 1}}, {{"from", 0}, {"text", "{"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Json result = engine.slice(c.request);
    // Only the members a case lists are compared, so each case names just what it is about.
    for (const auto& [key, value] : c.expected.items()) EXPECT_EQ(result[key], value) << key;
  }

  const Json huge = engine.slice(Json{{"nodeId", "$.long"}, {"maxBytes", 10000000}});
  EXPECT_EQ(huge["text"].get<std::string>().size(), 100000u);
  EXPECT_FALSE(huge["truncated"].get<bool>());
  // Without to, the range runs to the end of the text, so totalBytes is the whole size. Comparing
  // a prefix of the returned length holds wherever the text is cut.
  const Json cutToLimit = engine.slice(Json{{"from", 0}, {"maxBytes", 10000000}});
  EXPECT_EQ(cutToLimit["totalBytes"], left.size());
  EXPECT_EQ(cutToLimit["text"].get<std::string>(), left.substr(0, cutToLimit["text"].get<std::string>().size()));
}

TEST(NodeSlice, Errors) {
  JsonCommands engine;
  EXPECT_EQ(engine.slice(Json::object()), (Json{{"error", "No JSON comparison session is open."}}));
  TempFolder folder;
  ASSERT_EQ(openPair(engine, folder, "{\"a\":{\"b\":{\"c\":1}}}", "{\"a\":{\"b\":{\"c\":1}}}").value("kind", ""), "ok");
  // Identical subtrees are not expanded yet, so their inner rows have no ids.
  EXPECT_EQ(engine.slice(Json{{"nodeId", "$.a.b"}}), (Json{{"error", "Node not found: $.a.b"}}));
  EXPECT_EQ(engine.slice(Json{{"nodeId", "nope"}}), (Json{{"error", "Node not found: nope"}}));
}

}  // namespace
}  // namespace zt::json
