#include "json_diff/node_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "edit_test_support.h"
#include "generated_pairs.h"
#include "json_diff/document_parser.h"
#include "json_test_support.h"

namespace zt::json {
namespace {

using namespace zt::json::testing;
using namespace zt::json::generated_pairs;

// Every stored field must come back as it went in, at the edges of its bits too (offsets
// near 2^40, keys whose length or distance needs more than the record holds).
TEST(NodeStore, RecordsReadBackAsStored) {
  auto member = [](std::uint64_t entryStart, std::uint64_t valueStart, std::uint32_t keyLength) {
    JsonNode node;
    node.kind = NodeKind::String;
    node.entryStart = entryStart;
    node.valueStart = valueStart;
    node.valueEnd = valueStart + 7;
    node.keyRef = static_cast<std::int32_t>(entryStart + 1);
    node.keyLength = keyLength;
    node.hash = 0x1234567890ABCDEFull + valueStart;
    return node;
  };
  std::vector<JsonNode> nodes;
  JsonNode root;
  root.kind = NodeKind::Object;
  root.flags = node_flag::kStreamRoot;
  root.valueEnd = (std::uint64_t{1} << 40) - 1;
  root.firstChild = 0;
  root.childCount = 4'000'000'000u;
  root.hash = ~std::uint64_t{0};
  nodes.push_back(root);
  nodes.push_back(member(10, 15, 3));
  nodes.push_back(member(100, 100 + 8190, 8000));           // the longest distance kept in the record
  nodes.push_back(member(200, 200 + 8193, 8190));           // one too long: kept beside
  nodes.push_back(member(1000, 1000 + 20'000'002, 20'000'000));  // a key of 20 MB
  JsonNode escaped = member(5000, 5006, 0);
  escaped.flags = node_flag::kEscapedKey | node_flag::kEscapedString;
  escaped.keyRef = 16'777'300;  // decodedStrings index beyond 24 bits
  nodes.push_back(escaped);
  JsonNode number;
  number.kind = NodeKind::Number;
  number.flags = node_flag::kBigInteger | node_flag::kRawNumber;
  number.valueStart = number.entryStart = (std::uint64_t{1} << 40) - 9;
  number.valueEnd = number.valueStart + 8;
  number.hash = 1;
  nodes.push_back(number);

  NodeStore store;
  for (const JsonNode& node : nodes) store.store(store.append(), node);
  store.setCollapsed(0, true);
  const auto expectSame = [](const JsonNode& actual, const JsonNode& expected) {
    EXPECT_EQ(actual.hash, expected.hash);
    EXPECT_EQ(actual.valueStart, expected.valueStart);
    EXPECT_EQ(actual.valueEnd, expected.valueEnd);
    EXPECT_EQ(actual.entryStart, expected.entryStart);
    EXPECT_EQ(actual.firstChild, expected.firstChild);
    EXPECT_EQ(actual.childCount, expected.childCount);
    EXPECT_EQ(actual.keyRef, expected.keyRef);
    EXPECT_EQ(actual.keyLength, expected.keyLength);
    EXPECT_EQ(actual.kind, expected.kind);
    EXPECT_EQ(actual.flags, expected.flags);
  };
  for (std::uint32_t i = 0; i < nodes.size(); ++i) {
    SCOPED_TRACE(i);
    expectSame(store[i], nodes[i]);
  }
  EXPECT_TRUE(store.isCollapsed(0));
  EXPECT_FALSE(store.isCollapsed(1));
  store.setCollapsed(0, false);
  EXPECT_FALSE(store.isCollapsed(0));
  expectSame(store[0], nodes[0]);

  // An escaped string keeps its decoded text's index in the record, beside an escaped key
  // and beside a key kept apart, and still reads as a node without children.
  JsonNode escapedFar = member(6000, 6000 + 9000, 8990);
  escapedFar.flags = node_flag::kEscapedString;
  for (const auto& [node, decoded] : {std::pair{escaped, 0xFFFFFFFEu}, std::pair{escapedFar, 7u}}) {
    const std::uint32_t index = store.push(node, decoded);
    expectSame(store[index], node);
    EXPECT_EQ(store.decodedIndex(index), decoded);
  }

  // Truncated records take their wide keys with them: a record stored again at the same
  // index reads as the new one.
  store.truncate(3);
  EXPECT_EQ(store.size(), 3u);
  store.store(store.append(), member(300, 305, 2));
  expectSame(store[3], member(300, 305, 2));
  store.store(store.append(), nodes[4]);
  expectSame(store[4], nodes[4]);
}

// Parts moved into a store keep every field, their child positions and the decoded-text
// indices of escaped keys and strings shifted; a key index that outgrows the record's bits,
// and keys kept beside, still read back, with their string's index. A part longer than one
// copying block checks that nothing is handed back unread.
TEST(NodeStore, MovedPartsKeepEveryFieldWithIndicesShifted) {
  const auto fields = [](const JsonNode& n) {
    return std::make_tuple(n.hash, n.valueStart, n.valueEnd, n.entryStart, n.firstChild, n.childCount, n.keyRef,
                           n.keyLength, n.kind, n.flags);
  };
  JsonNode container;
  container.kind = NodeKind::Object;
  container.valueStart = container.entryStart = 40;
  container.valueEnd = 90;
  container.firstChild = 7;
  container.childCount = 2;
  container.hash = 11;
  JsonNode escapedKey;
  escapedKey.kind = NodeKind::Null;
  escapedKey.entryStart = 100;
  escapedKey.valueStart = 110;
  escapedKey.valueEnd = 114;
  escapedKey.flags = node_flag::kEscapedKey;
  escapedKey.keyRef = 16'777'000;  // fits 24 bits, but not once shifted by the second part's base
  escapedKey.hash = 12;
  JsonNode farKey;
  farKey.kind = NodeKind::String;
  farKey.entryStart = 200;
  farKey.valueStart = 200 + 9000;  // further than the record holds: kept beside
  farKey.valueEnd = farKey.valueStart + 3;
  farKey.keyRef = 201;
  farKey.keyLength = 8990;
  farKey.hash = 13;
  // Escaped strings, with the decoded index their records keep: under an escaped key that
  // outgrows its bits once shifted, and under a key kept beside.
  JsonNode escapedBoth = escapedKey;
  escapedBoth.kind = NodeKind::String;
  escapedBoth.flags = node_flag::kEscapedKey | node_flag::kEscapedString;
  JsonNode escapedFar = farKey;
  escapedFar.flags = node_flag::kEscapedString;
  JsonNode escapedElement;
  escapedElement.kind = NodeKind::String;
  escapedElement.valueStart = escapedElement.entryStart = 300;
  escapedElement.valueEnd = 310;
  escapedElement.flags = node_flag::kEscapedString;
  escapedElement.hash = 14;
  const std::vector<std::pair<JsonNode, std::uint32_t>> kinds = {
      {container, 0},           {escapedKey, 0}, {farKey, 0}, {escapedBoth, 16'777'100}, {escapedFar, 40},
      {escapedElement, 3'000'000'000u}};

  NodeStore target;
  target.push(container);
  NodeStore small;
  for (const auto& [node, decoded] : kinds) small.push(node, decoded);
  small.setCollapsed(0, true);
  NodeStore large;
  std::vector<std::pair<JsonNode, std::uint32_t>> largeNodes;
  for (std::uint32_t i = 0; i < 70'000; ++i) {
    auto [node, decoded] = kinds[i % kinds.size()];
    node.hash = i;
    if (i == 0) node.firstChild = -1;
    decoded += i;
    largeNodes.emplace_back(node, decoded);
    large.push(node, decoded);
  }
  target.appendShifted({{&small, 100, 5}, {&large, 1000, 600}});
  EXPECT_TRUE(small.empty());
  EXPECT_TRUE(large.empty());
  ASSERT_EQ(target.size(), 1u + kinds.size() + largeNodes.size());
  const auto shifted = [](JsonNode node, std::uint32_t childShift, std::uint32_t decodedShift) {
    if (node.firstChild >= 0) node.firstChild += static_cast<std::int32_t>(childShift);
    if (node.hasFlag(node_flag::kEscapedKey)) node.keyRef += static_cast<std::int32_t>(decodedShift);
    return node;
  };
  const auto expectMoved = [&](std::uint32_t at, const std::pair<JsonNode, std::uint32_t>& before,
                                std::uint32_t childShift, std::uint32_t decodedShift) {
    ASSERT_EQ(fields(target[at]), fields(shifted(before.first, childShift, decodedShift))) << "record " << at;
    if (before.first.hasFlag(node_flag::kEscapedString)) {
      ASSERT_EQ(target.decodedIndex(at), before.second + decodedShift) << "record " << at;
    }
  };
  EXPECT_EQ(fields(target[0]), fields(container));
  for (std::uint32_t i = 0; i < kinds.size(); ++i) expectMoved(1 + i, kinds[i], 100, 5);
  EXPECT_TRUE(target.isCollapsed(1));
  const std::uint32_t largeAt = 1 + static_cast<std::uint32_t>(kinds.size());
  for (std::uint32_t i = 0; i < largeNodes.size(); ++i) {
    expectMoved(largeAt + i, largeNodes[i], 1000, 600);
    ASSERT_FALSE(target.isCollapsed(largeAt + i));
  }
}

// The children of a node, described through children(), so that collapsed containers are
// read again: kinds, hashes, offsets, keys, decoded texts and flags.
std::string describe(const JsonDocument& document, std::uint32_t index) {
  const JsonNode node = document.nodes[index];
  std::string out = std::to_string(static_cast<int>(node.kind)) + "/" + std::to_string(node.hash) + "/" +
                    std::to_string(node.entryStart) + "-" + std::to_string(node.valueStart) + "-" +
                    std::to_string(node.valueEnd) + "/" + std::to_string(node.flags) + "/" +
                    std::string(document.keyText(node));
  if (node.kind == NodeKind::String) out += "=" + std::string(document.stringText(index));
  if (!node.isContainer()) return out;
  out += "(" + std::to_string(node.childCount) + ":";
  for (const std::uint32_t child : document.children(index)) out += describe(document, child) + ",";
  return out + ")";
}

TEST(NodeStore, CollapsedDocumentsReadAsWholeOnes) {
  struct Case {
    std::string text;
    bool asStream;
  };
  const std::vector<Case> cases = {
      {R"({"a":[1,[2,[3]],{"b":{"c":"x\ny"}}],"d":{"e\u0041":[true,null]},"f":[]})", false},
      {"[[1,2],[3,4],{\"k\":[5,{\"z\":\"\\u00e9\"}]},[],{}]", false},
      {"\xEF\xBB\xBF{\"deep\":" + std::string(300, '[') + "\"v\"" + std::string(300, ']') + "}", false},
      {"{\"id\":1,\"v\":[1,2]}\n[1,[2]]\n\"s\\t\"\n{\"n\":{\"m\":{}}}\n", true},
      {"{\"x\":[1]}\n{\"x\":[2]}\n", false},
      {R"({"a\"b":{"c":{"d":[100000000000000000000,1e400,-0.5]}}})", false},
      // Escaped texts of a collapsed subtree dropped, then the texts after it (an escaped key
      // beside an escaped value), then the subtree's own read again after them.
      {R"({"a":["x\ny",{"b":"\u00e9"}],"k\u0041":"v\nw","c":{"d\te":"\t"},"z":"\"end\""})", false},
      // Read in pieces split at line feeds, one of them inside a record of several lines.
      {"{\"id\":1,\"k\\u0041\":[1,{\"x\":\"\\n\"}]}\n[1,2]\n{\"v\":\n  [3,\n  4]}\n7\n\"t\"\n{}\n", true},
      {std::string(200, ' ') + "\n" + std::string(3, '\n') + "{\"a\":[[1]]}\n{\"a\":[[2]]}\n{\"a\":[[3]]}\n", true},
  };
  simdjson::ondemand::parser parser;
  const StoreShape collapseAll{0, ~std::uint64_t{0}, 16};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 50));
    JsonDocument whole;
    JsonDocument collapsed;
    whole.text.assignOwned(c.text);
    collapsed.text.assignOwned(c.text);
    ASSERT_EQ(parseDocument(whole, parser, c.asStream), std::nullopt);
    ASSERT_EQ(parseDocument(collapsed, parser, c.asStream, collapseAll), std::nullopt);
    const std::size_t storedBefore = collapsed.nodes.size();
    EXPECT_LT(storedBefore, whole.nodes.size());
    EXPECT_EQ(describe(collapsed, collapsed.root), describe(whole, whole.root));
    EXPECT_EQ(describe(collapsed, collapsed.root), describe(whole, whole.root)) << "read twice";
    EXPECT_EQ(collapsed.nodes.size(), whole.nodes.size()) << "every container read again once";
    EXPECT_GT(collapsed.nodes.size(), storedBefore);
  }
}

// Streams and big root arrays read in pieces at once (the arrays in windows) make the very
// store a reading from end to end makes: every record, child run and decoded text. Element
// starts guessed wrongly (a minified array whose elements hold arrays of objects that start
// like them) make the reading give up and start again from end to end.
TEST(NodeStore, PiecesReadTheStoreAWholeReadingMakes) {
  std::string pretty = "[\n";
  std::string minified = "[";
  std::string mixed = "[";
  std::string nested = "[";
  std::string lines;
  std::string farKeys;
  for (int i = 0; i < 300; ++i) {
    const std::string id = std::to_string(i);
    const std::string big = i % 7 == 0 ? "123456789012345678901234567890" : id;
    pretty += std::string(i == 0 ? "" : ",\n") + "  {\n    \"id\": " + id + ",\n    \"name\": \"n\\t" + id +
              "\",\n    \"k\\u0065y\": " + big + ",\n    \"list\": [1, [2, {\"deep\": \"x\"}], \"\\u00e9\"],\n    \"o\": {}\n  }";
    const std::string record = "{\"id\":" + id + ",\"v\":[" + id + ",{\"s\":\"a\\\"b\"}],\"e\":\"\\n\"}";
    minified += std::string(i == 0 ? "" : ",") + record;
    mixed += std::string(i == 0 ? "" : ",") + (i % 2 == 0 ? record : "[" + id + ",[" + id + "]]");
    nested += std::string(i == 0 ? "" : ",") + "{\"id\":" + id + ",\"kids\":[{\"id\":1},{\"id\":2},{\"id\":3}]}";
    lines += record + "\n";
    // Escaped values under escaped keys, some keys further before their value than a record
    // holds: their records are stored again after the copies.
    farKeys += "{\"id\":" + id + ",\"k\\u0041\":" + std::string(i % 20 == 0 ? 9000 : 1, ' ') + "\"v\\t" + id + "\"}\n";
  }
  pretty += "\n]\n";
  minified += "]";
  mixed += "]";
  nested += "]";
  struct Case {
    std::string name;
    std::string text;
    bool asStream;
    bool inPieces;  // whether the pieces reading holds to the end
  };
  const std::vector<Case> cases = {
      {"pretty array", pretty, false, true},
      {"minified array", minified, false, true},
      {"array with a byte-order mark", "\xEF\xBB\xBF" + pretty, false, true},
      {"elements of two kinds", mixed, false, true},
      {"element starts guessed inside elements", nested, false, false},
      {"array followed by more", pretty + "[1]\n", false, false},
      {"stream", lines, true, true},
      {"stream with keys far from their values", farKeys, true, true},
  };
  simdjson::ondemand::parser parser;
  const StoreShape inPieces{0, 4096, 2048};
  const StoreShape endToEnd{0, 4096, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JsonDocument pieces;
    JsonDocument whole;
    pieces.text.assignOwned(c.text);
    whole.text.assignOwned(c.text);
    ASSERT_EQ(parseDocument(pieces, parser, c.asStream, inPieces), std::nullopt);
    ASSERT_EQ(parseDocument(whole, parser, c.asStream, endToEnd), std::nullopt);
    EXPECT_EQ(pieces.readPieces > 1, c.inPieces) << pieces.readPieces;
    EXPECT_EQ(whole.readPieces, 0u);
    EXPECT_EQ(pieces.root, whole.root);
    EXPECT_EQ(pieces.isNdjson, whole.isNdjson);
    ASSERT_EQ(pieces.nodes.size(), whole.nodes.size());
    for (std::uint32_t i = 0; i < whole.nodes.size(); ++i) {
      const JsonNode a = pieces.nodes[i];
      const JsonNode b = whole.nodes[i];
      ASSERT_EQ(std::tie(a.hash, a.valueStart, a.valueEnd, a.entryStart, a.firstChild, a.childCount, a.keyRef,
                         a.keyLength, a.kind, a.flags),
                std::tie(b.hash, b.valueStart, b.valueEnd, b.entryStart, b.firstChild, b.childCount, b.keyRef,
                         b.keyLength, b.kind, b.flags))
          << "node " << i;
      ASSERT_EQ(pieces.nodes.isCollapsed(i), whole.nodes.isCollapsed(i)) << "node " << i;
      if (a.kind == NodeKind::String) {
        ASSERT_EQ(pieces.stringText(i), whole.stringText(i)) << "node " << i;
      }
      if (a.hasFlag(node_flag::kEscapedString)) {
        ASSERT_EQ(pieces.nodes.decodedIndex(i), whole.nodes.decodedIndex(i)) << "node " << i;
      }
      ASSERT_EQ(pieces.keyText(a), whole.keyText(b)) << "node " << i;
    }
    EXPECT_EQ(pieces.childIndex, whole.childIndex);
    ASSERT_EQ(pieces.decodedStrings.size(), whole.decodedStrings.size());
    for (std::size_t i = 0; i < whole.decodedStrings.size(); ++i) EXPECT_EQ(pieces.decodedStrings[i], whole.decodedStrings[i]);
    EXPECT_EQ(describe(pieces, pieces.root), describe(whole, whole.root));
  }
}

// Every command answers a collapsed store (streams read in pieces) exactly as a whole one:
// the full listing of both trees (identical subtrees opened too), slices, stepping, search,
// a copy of every difference, undo and redo.
TEST(NodeStore, CollapsedStoresAnswerEveryCommandAlike) {
  const auto withoutTime = [](Json result) {
    result.erase("elapsedMs");
    return result;
  };
  // Every row of the tree, each with its page of all children and both slices.
  const auto everything = [](JsonCommands& engine) {
    Json out = Json::array();
    std::vector<std::string> queue = {"$"};
    for (std::size_t at = 0; at < queue.size() && at < 3000; ++at) {
      const Json page = engine.children(Json{{"parentId", queue[at]}, {"onlyDiff", false}, {"limit", 5000}});
      out.push_back(page);
      for (const Json& item : page["items"]) {
        const std::string id = item["id"].get<std::string>();
        if (item["hasChildren"].get<bool>()) queue.push_back(id);
        out.push_back(engine.slice(Json{{"side", "a"}, {"nodeId", id}}));
        out.push_back(engine.slice(Json{{"side", "b"}, {"nodeId", id}}));
      }
    }
    out.push_back(engine.children(Json{{"parentId", "$"}, {"query", "e"}, {"onlyDiff", false}}));
    return out;
  };
  const StoreShape collapseAll{0, ~std::uint64_t{0}, 64};
  for (unsigned seed = 500; seed < 540; ++seed) {
    const GeneratedPair pair = generate(seed);
    SCOPED_TRACE("seed " + std::to_string(seed) + " " + pair.description);
    TempFolder folder;
    JsonCommands whole;
    JsonCommands collapsed(collapseAll);
    ASSERT_EQ(openGenerated(whole, folder, pair).value("kind", ""), "ok");
    ASSERT_EQ(withoutTime(openGenerated(collapsed, folder, pair)), withoutTime(openGenerated(whole, folder, pair)));
    EXPECT_EQ(everyDifference(collapsed), everyDifference(whole));
    EXPECT_EQ(everything(collapsed), everything(whole));

    const std::vector<std::string> ids = everyDifference(whole);
    const Json copy{{"from", "a"}, {"nodeIds", ids}, {"onlyDiff", false}};
    EXPECT_EQ(withoutTime(collapsed.copyNodes(copy)), withoutTime(whole.copyNodes(copy)));
    EXPECT_EQ(sideText(collapsed, "b"), sideText(whole, "b"));
    EXPECT_EQ(withoutTime(collapsed.undo(Json{{"side", "b"}})), withoutTime(whole.undo(Json{{"side", "b"}})));
    EXPECT_EQ(everything(collapsed), everything(whole));
    EXPECT_EQ(withoutTime(collapsed.redo(Json{{"side", "b"}})), withoutTime(whole.redo(Json{{"side", "b"}})));
    EXPECT_EQ(everything(collapsed), everything(whole));
  }
}

// Escaped keys and strings list as their decoded texts from a store read in pieces, in
// subtrees read again when opened, and after an edit of the side and its undo.
TEST(NodeStore, EscapedTextsListDecodedThroughAnEditAndItsUndo) {
  const int records = 200;
  const auto record = [](int i, const std::string& name) {
    return "{\"id\":" + std::to_string(i) + ",\"n\\u0061me\":\"" + name + "\",\"list\":[{\"deep\":\"d\\u0041" +
           std::to_string(i) + "\"}]}\n";
  };
  std::string left;
  std::string right;
  for (int i = 0; i < records; ++i) {
    left += record(i, "r\\t" + std::to_string(i));
    right += record(i, i == 7 ? "changed" : "r\\t" + std::to_string(i));
  }
  // The label and preview of every "name" and "deep" member on one side, sorted.
  const auto strings = [](JsonCommands& engine, const std::string& side) {
    std::vector<std::pair<std::string, std::string>> out;
    std::vector<std::string> queue = {"$"};
    for (std::size_t at = 0; at < queue.size(); ++at) {
      const Json page = engine.children(Json{{"parentId", queue[at]}, {"onlyDiff", false}, {"limit", 5000}});
      for (const Json& item : page["items"]) {
        if (item["hasChildren"].get<bool>()) queue.push_back(item["id"].get<std::string>());
        const std::string label = item["label"].get<std::string>();
        if (item[side].is_object() && (label == "name" || label == "deep")) {
          EXPECT_EQ(item[side]["childCount"], 0);
          out.emplace_back(label, item[side]["preview"].get<std::string>());
        }
      }
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  const auto expected = [&](bool changed) {
    std::vector<std::pair<std::string, std::string>> out;
    for (int i = 0; i < records; ++i) {
      const std::string name = changed && i == 7 ? "changed" : "r\\t" + std::to_string(i);
      out.emplace_back("name", "\"" + name + "\"");
      out.emplace_back("deep", "\"dA" + std::to_string(i) + "\"");
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  TempFolder folder;
  JsonCommands engine(StoreShape{0, ~std::uint64_t{0}, 256});
  ASSERT_EQ(openPair(engine, folder, left, right, ".ndjson").value("kind", ""), "ok");
  EXPECT_EQ(strings(engine, "a"), expected(false));
  EXPECT_EQ(strings(engine, "b"), expected(true));
  const Json copy{{"from", "a"}, {"nodeIds", everyDifference(engine)}, {"onlyDiff", false}};
  ASSERT_FALSE(engine.copyNodes(copy).contains("error"));
  EXPECT_EQ(strings(engine, "b"), expected(false));
  ASSERT_FALSE(engine.undo(Json{{"side", "b"}}).contains("error"));
  EXPECT_EQ(strings(engine, "b"), expected(true));
  EXPECT_EQ(strings(engine, "a"), expected(false));
}

}  // namespace
}  // namespace zt::json
