// json.open through the Dispatcher: failures as "kind" "error" results, progress events,
// stream detection and the snapshot's file facts.

#include <gtest/gtest.h>

#include "core/dispatcher.h"
#include "json_diff/mapped_text.h"
#include "json_test_support.h"
#include "tests/support/test_system.h"

namespace zt::json {
namespace {

using loading_testing::ScratchFolder;
using loading_testing::writeBytes;

// The reply is the whole message with its type and result; the events are kept in the order they
// arrived.
struct Opened {
  Json reply;
  std::vector<Json> events;
};

// Sends one json.open request through the dispatcher. The fixed fields are set after extra is
// taken over, so they win over fields of the same name in it. The sink writes into the local
// result by reference, which works because the events checked here arrive before handleRequest
// returns.
Opened openFiles(core::Dispatcher& dispatcher, const std::string& left, const std::string& right,
                 Json extra = Json::object()) {
  Opened opened;
  Json request = std::move(extra);
  request["type"] = "json.open";
  request["id"] = 1;
  request["leftPath"] = left;
  request["rightPath"] = right;
  const ProgressSink sink = [&](const std::string& text) { opened.events.push_back(Json::parse(text)); };
  opened.reply = Json::parse(dispatcher.handleRequest(request.dump(), sink));
  return opened;
}

// An empty file name means that the file is not created, and "<dir>" puts a folder in its place.
// The texts are written byte for byte, so line ends and a byte-order mark reach the engine
// unchanged.
struct OpenCase {
  std::string name;
  std::string leftName, leftText;
  std::string rightName, rightText;
  std::string code;  // "" for success
  std::string side;  // for PARSE_ERROR
  std::string message;  // exact or, ending with "*", a prefix; for success the "format"
};

TEST(JsonOpen, ResultsForFilesOfEveryKind) {
  // Stream detection is shared by both sides: a .jsonl or .ndjson extension, or several values in
  // one file, makes both be read as streams. That is why "[1,]" on the right is reported as NDJSON
  // when the left turned out to be a stream. An empty file is an error as JSON but a valid stream
  // without records. <left> and <right> stand for paths known only once the scratch folder exists.
  const std::vector<OpenCase> cases = {
      {"plain pair", "l.json", "{\"a\":1}", "r.json", "{\"a\":2}", "", "", "json"},
      {"missing left", "", "", "r.json", "{}", "IO_ERROR", "", "File not found: <left>"},
      {"missing right", "l.json", "{}", "", "", "IO_ERROR", "", "File not found: <right>"},
      {"left is a folder", "<dir>", "", "r.json", "{}", "IO_ERROR", "", "File not found: <left>"},
      {"left does not parse", "l.json", "{\"a\":", "r.json", "{}", "PARSE_ERROR", "a", "JSON parse error: *"},
      {"right does not parse", "l.json", "{}", "r.json", "[1,]", "PARSE_ERROR", "b", "JSON parse error: *"},
      {"empty json", "l.json", "", "r.json", "{}", "PARSE_ERROR", "a", "JSON file is empty."},
      {"white space json right", "l.json", "{}", "r.json", " \n", "PARSE_ERROR", "b", "JSON file is empty."},
      {"empty ndjson is a stream", "l.ndjson", "", "r.ndjson", "{}\n", "", "", "ndjson"},
      {"jsonl left makes both streams", "l.jsonl", "{\"a\":1}\n", "r.json", "{\"a\":1}", "", "", "ndjson"},
      {"extension case ignored", "l.JSON", "{}", "r.NDJSON", "{}\n{}\n", "", "", "ndjson"},
      {"json with two lines becomes a stream", "l.json", "{}\n{}\n", "r.json", "{}", "", "", "ndjson"},
      {"right stream wraps left", "l.json", "{}", "r.json", "[1]\n[2]\n", "", "", "ndjson"},
      {"both fail: side a is reported", "l.json", "{\"a\":", "r.json", "[1,]", "PARSE_ERROR", "a", "JSON parse error: *"},
      {"left became a stream: right read as one", "l.json", "{}\n{}\n", "r.json", "[1,]", "PARSE_ERROR", "b",
       "NDJSON *"},
      {"ndjson record error", "l.ndjson", "{}\n{\"a\"}\n", "r.ndjson", "{}", "PARSE_ERROR", "a", "NDJSON *"},
      {"byte-order mark", "l.json", "\xEF\xBB\xBF{\"a\":1}", "r.json", "{\"a\":1}", "", "", "json"},
      {"deep nesting", "l.json", std::string(5000, '[') + std::string(5000, ']'), "r.json", "[]", "PARSE_ERROR",
       "a", "JSON parse error: *"},
      {"dot file has no extension", ".ndjson", "{}", "r.json", "{}", "", "", "json"},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    // Puts one side's file in place and returns the path to open, which for an empty name leads to
    // nothing.
    auto place = [&](const std::string& name, const std::string& text, const char* fallback) {
      if (name == "<dir>") {
        // The folder is named like a JSON file, so its extension cannot be what gets it refused.
        std::filesystem::create_directories(folder.path / "sub.json");
        return (folder.path / "sub.json").string();
      }
      if (name.empty()) return (folder.path / fallback).string();
      writeBytes(folder.path / name, text);
      return (folder.path / name).string();
    };
    const std::string left = place(c.leftName, c.leftText, "missing-left.json");
    const std::string right = place(c.rightName, c.rightText, "missing-right.json");
    // A new dispatcher for each case, so the session of an earlier success cannot answer the
    // listing request further down.
    core::Dispatcher dispatcher;
    const Opened opened = openFiles(dispatcher, left, right);
    ASSERT_EQ(opened.reply["type"], "jsonOpened");
    const Json& result = opened.reply["result"];
    std::string message = c.message;
    if (message == "File not found: <left>") message = "File not found: " + left;
    if (message == "File not found: <right>") message = "File not found: " + right;
    if (c.code.empty()) {
      EXPECT_EQ(result["kind"], "ok") << result.dump();
      EXPECT_EQ(result["format"], message);
      // For a success the message column held the format, and the checks from here on are for
      // failures only.
      continue;
    }
    EXPECT_EQ(result["kind"], "error");
    EXPECT_EQ(result["code"], c.code);
    if (!c.side.empty()) {
      EXPECT_EQ(result["side"], c.side);
    }
    // A side is named only when a text does not parse; for a missing file the field must be
    // absent, not empty.
    EXPECT_EQ(result.contains("side"), !c.side.empty());
    const std::string text = result.value("error", std::string());
    if (!message.empty() && message.back() == '*') {
      // Searching backwards from position 0 can match only at the very start, so this is a test
      // for the prefix without its star. The rest of the message is left open.
      EXPECT_EQ(text.rfind(message.substr(0, message.size() - 1), 0), 0u) << text;
    } else {
      EXPECT_EQ(text, message);
    }
    // A failed open leaves no session behind.
    const Json listing = Json::parse(dispatcher.handleRequest(R"({"type":"json.children","id":2})", {}));
    EXPECT_EQ(listing["type"], "error");
    EXPECT_EQ(listing["code"], "JSON_CHILDREN_FAILED");
    EXPECT_EQ(listing["message"], "No JSON comparison session is open.");
  }
}

// Follows one successful open through its events and its result. The files differ in a single
// leaf, the second list element, so the totals and the first listed rows are known exactly.
TEST(JsonOpen, ProgressEventsAndSnapshotFacts) {
  ScratchFolder folder;
  writeBytes(folder.path / "left.json", "{\"a\":1,\"list\":[1,2]}");
  writeBytes(folder.path / "right.json", "{\"a\":1,\"list\":[1,3]}");
  core::Dispatcher dispatcher;
  const Opened opened = openFiles(dispatcher, (folder.path / "left.json").string(),
                                  (folder.path / "right.json").string(),
                                  Json{{"overrides", {{"$.list", "position"}, {"$.x", 3}}}});
  const std::vector<Json> expectedEvents = {
      {{"type", "progress"}, {"phase", "mapAndParseLeft"}, {"percent", 15}},
      {{"type", "progress"}, {"phase", "mapAndParseRight"}, {"percent", 55}},
      {{"type", "progress"}, {"phase", "diff"}, {"percent", 85}},
  };
  // Comparing the whole list also fails on an extra, missing or reordered event.
  EXPECT_EQ(opened.events, expectedEvents);
  const Json& result = opened.reply["result"];
  EXPECT_EQ(result["leftName"], "left.json");
  EXPECT_EQ(result["rightPath"], (folder.path / "right.json").string());
  // {"a":1,"list":[1,2]} is 20 bytes long.
  EXPECT_EQ(result["leftSize"], 20);
  // The entry for $.x is a number, not the name of a mode, and is dropped without failing the
  // open.
  EXPECT_EQ(result["overrides"], Json({{"$.list", "position"}}));
  EXPECT_EQ(result["dirty"], Json({{"a", false}, {"b", false}}));
  EXPECT_EQ(result["canUndo"], Json({{"a", false}, {"b", false}}));
  EXPECT_EQ(result["canRedo"], Json({{"a", false}, {"b", false}}));
  EXPECT_EQ(result["diffLeafTotal"], 1);
  // The time differs from run to run, so only its type is checked.
  EXPECT_TRUE(result["elapsedMs"].is_number());
  EXPECT_EQ(result["root"]["id"], "$");
  // The request names no rows to expand, so the engine opens the way to the difference itself: the
  // root and the list holding the changed element.
  EXPECT_EQ(result["expandedIds"], Json({"$", "$.list"}));
  // The equal element at index 0 does not come first; the changed one does. In the same way the
  // root's page starts with the list and not with the equal member a.
  EXPECT_EQ(result["pages"]["$.list"]["items"][0]["id"], "$.list[1]");
  // The mode came from the request's override, so it is not marked as chosen automatically.
  EXPECT_EQ(result["pages"]["$"]["items"][0]["match"],
            Json({{"mode", "position"}, {"candidates", Json::array()}, {"auto", false}}));
}

// The parser may read past the end of the text, so a file is mapped only if its last page has
// enough spare bytes, and is copied otherwise.
TEST(JsonOpen, PaddingRuleDecidesBetweenMappingAndCopy) {
  struct PaddingCase {
    std::size_t size;
    bool owned;
  };
  // Counted in pages of 4096 bytes with 64 bytes of padding wanted: 4032 leaves exactly 64 and
  // stays mapped, 4033 leaves 63 and is copied. 4096 leaves none, 4097 starts a new page with 4095
  // spare, and 8190 leaves 2. An empty file is held as an owned text too.
  const std::vector<PaddingCase> cases = {{0, true}, {100, false}, {4032, false}, {4033, true},
                                          {4096, true}, {4097, false}, {8190, true}};
  ScratchFolder folder;
  simdjson::ondemand::parser parser;
  for (const PaddingCase& c : cases) {
    SCOPED_TRACE(c.size);
    // A JSON array padded with spaces to exactly the wanted size.
    std::string text = c.size >= 2 ? "[" + std::string(c.size - 2, ' ') + "]" : std::string(c.size, ' ');
    const auto path = folder.path / ("padding" + std::to_string(c.size) + ".json");
    writeBytes(path, text);
    JsonDocument document;
    ASSERT_FALSE(document.text.mapFile(path).has_value());
    EXPECT_EQ(document.text.isOwned(), c.owned);
    EXPECT_EQ(document.text.length(), c.size);
    EXPECT_GE(document.text.paddedCapacity(), c.size + MappedText::kPadding);
    EXPECT_EQ(std::string(document.text.textView()), text);
    // An empty text is a parse error for plain JSON, so only the loading is checked for it.
    if (c.size == 0) continue;
    ASSERT_FALSE(parseDocument(document, parser, false).has_value());
    // The closing bracket is the last byte, so the root ends at the file's size; padding counted
    // as text would show here.
    EXPECT_EQ(document.nodes[document.root].valueEnd, c.size);
  }
  // Documents move (a swap of sides moves them) without leaving a moved-from text readable.
  JsonDocument mapped;
  const auto movedPath = folder.path / "moved.json";
  writeBytes(movedPath, "[1, 2]");
  ASSERT_FALSE(mapped.text.mapFile(movedPath).has_value());
  JsonDocument owned;
  owned.text.assignOwned("{}");
  // One document is mapped and the other owns its text, so the swap moves both kinds through the
  // same temporary.
  std::swap(mapped, owned);
  EXPECT_EQ(mapped.text.textView(), "{}");
  EXPECT_EQ(owned.text.textView(), "[1, 2]");
  MappedText target = std::move(owned.text);
  EXPECT_EQ(target.textView(), "[1, 2]");
  // After the move the source must report no text and no capacity, since the memory now belongs to
  // the target.
  EXPECT_TRUE(owned.text.textView().empty());
  EXPECT_EQ(owned.text.paddedCapacity(), 0u);

  JsonDocument missing;
  // mapFile gives back a message on failure and nothing on success, so an unexpected success would
  // show as an empty string here.
  EXPECT_EQ(missing.text.mapFile(folder.path / "none.json").value_or(""),
            "Cannot open file: " + (folder.path / "none.json").string());
}

TEST(JsonOpen, DeepDifferencesAreMatchedAndListed) {
  // A difference at the bottom of the deepest nesting the parser accepts: every level is
  // expanded while matching, and the listing reaches the bottom.
  ScratchFolder folder;
  // The 5000 levels in the table of failures are refused; this depth must still open.
  const int depth = 1024;
  std::string open;
  for (int level = 0; level < depth; ++level) open += "{\"a\":";
  writeBytes(folder.path / "l.json", open + "1" + std::string(depth, '}'));
  writeBytes(folder.path / "r.json", open + "2" + std::string(depth, '}'));
  core::Dispatcher dispatcher;
  const Opened opened = openFiles(dispatcher, (folder.path / "l.json").string(), (folder.path / "r.json").string(),
                                  Json{{"expandedIds", Json::array()}});
  const Json& result = opened.reply["result"];
  ASSERT_EQ(result["kind"], "ok");
  EXPECT_EQ(result["diffLeafTotal"], 1);
  std::string bottom = "$";
  // The outermost object is $ itself, so the innermost of the 1024 objects is reached by 1023
  // steps, and the differing number is its only child.
  for (int level = 0; level < depth - 1; ++level) bottom += ".a";
  const Json page = Json::parse(dispatcher.handleRequest(
      Json{{"type", "json.children"}, {"id", 3}, {"parentId", bottom}}.dump(), {}));
  ASSERT_EQ(page["type"], "jsonChildren");
  ASSERT_EQ(page["result"]["items"].size(), 1u);
  EXPECT_EQ(page["result"]["items"][0]["status"], "changed");
  EXPECT_EQ(page["result"]["items"][0]["b"]["preview"], "2");
}

TEST(JsonOpen, DocumentBeyondTheParserLimitFailsClearly) {
  // A sparse file of 4.5 GiB: mapped without being read, refused by the parser's 4 GiB
  // limit with its own message, not with a wrong tree.
  ScratchFolder folder;
  const auto huge = folder.path / "huge.json";
  // The file has to exist before it can be resized.
  writeBytes(huge, "");
  std::error_code error;
  // 9 times 512 MiB is 4.5 GiB, worked out in 64 bits because it does not fit in 32. The extra 100
  // bytes leave most of the last page spare, as the padding rule requires for mapping.
  std::filesystem::resize_file(huge, (9ull << 29) + 100, error);  // not page-aligned: stays mapped
  if (error) GTEST_SKIP() << "no sparse file: " << error.message();
  writeBytes(folder.path / "r.json", "{}");
  core::Dispatcher dispatcher;
  const Opened opened = openFiles(dispatcher, huge.string(), (folder.path / "r.json").string());
  const Json& result = opened.reply["result"];
  EXPECT_EQ(result["kind"], "error");
  EXPECT_EQ(result["code"], "PARSE_ERROR");
  EXPECT_EQ(result["side"], "a");
  // Only the prefix is compared, because the rest is the parser's own wording.
  EXPECT_EQ(result["error"].get<std::string>().rfind("JSON parse error: ", 0), 0u) << result.dump();
}

// The file exists but may not be read, so the message speaks of opening it and not of a missing
// file. The test is skipped where permissions do not bind the process, as for a superuser.
TEST(JsonOpen, UnreadableFileIsAnIoError) {
  if (!zt::testing::filePermissionsApply()) GTEST_SKIP() << "permissions do not stop this process";
  ScratchFolder folder;
  writeBytes(folder.path / "l.json", "{}");
  writeBytes(folder.path / "r.json", "{}");
  std::filesystem::permissions(folder.path / "r.json", std::filesystem::perms::none);
  core::Dispatcher dispatcher;
  const Opened opened = openFiles(dispatcher, (folder.path / "l.json").string(), (folder.path / "r.json").string());
  EXPECT_EQ(opened.reply["result"]["code"], "IO_ERROR");
  EXPECT_EQ(opened.reply["result"]["error"], "Cannot open file: " + (folder.path / "r.json").string());
}

}  // namespace
}  // namespace zt::json
