/*
 * Sends whole request texts to a bridge and checks what does not depend on one command: the error
 * codes, the echoed id and the session answer. Text goes through ask or askText, which build a
 * dispatcher for that one call and parse the reply, so key order and spacing play no part in these
 * comparisons. What lasts from one request to the next is therefore held by the bridge or the
 * disk, not by the dispatcher.
 */
#include "fs_bridge/fs_bridge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fs_bridge/bridge_test_support.h"

namespace zt::fs {
namespace {

using zt::testing::writeText;

// GoogleTest builds a new object for each test, so both roots start out empty and no test sees the
// files of another.
class FsBridgeEnvelope : public ::testing::Test, public BridgeFixture {};

TEST_F(FsBridgeEnvelope, TextThatIsNotJsonGetsTheParserMessageAndNullId) {
  // The last text begins with a complete object whose id is 1, yet the reply still carries a null
  // id: text after the value fails the parse as a whole.
  for (const std::string text : {"not json", "{\"type\":\"fs.read\",", "", "{\"id\":1} trailing"}) {
    Json reply = askText(bridge, text);
    EXPECT_EQ(reply["type"], "error") << text;
    EXPECT_EQ(reply["id"], nullptr) << text;
    // Only the start of the message is compared, because the rest is the JSON library's own
    // wording and changes with the text.
    EXPECT_TRUE(reply["message"].get<std::string>().starts_with("Invalid JSON request: [json.exception.parse_error"))
        << reply;
    EXPECT_EQ(reply["code"], "INVALID_JSON");
  }
}

TEST_F(FsBridgeEnvelope, RequestsOfTheWrongShapeGetAMessageSayingWhatIsWrong) {
  struct Case {
    std::string text;
    Json expected;
  };
  const std::string notAnObject = "Request must be an object with a string 'type' field.";
  const std::string refused = "Invalid or unauthorized path.";
  // The cases also fix the order of the checks: fs.rename with "../a.txt" answers UNKNOWN_COMMAND,
  // not PATH_REFUSED, so the type is judged before the path. An id comes back as it was sent, be
  // it a number, a text or a nested object, even when the type is unusable; an absent id comes
  // back as null.
  const std::vector<Case> cases = {
      {R"([1,2])", errorReply(nullptr, "INVALID_REQUEST", notAnObject)},
      {R"("fs.read")", errorReply(nullptr, "INVALID_REQUEST", notAnObject)},
      {R"(null)", errorReply(nullptr, "INVALID_REQUEST", notAnObject)},
      {R"({"type":5,"id":1})", errorReply(1, "INVALID_REQUEST", notAnObject)},
      {R"({"type":"fs.read","id":2,"side":1})", errorReply(2, "INVALID_PARAMS", "fs.read parameter 'side' must be a string.")},
      {R"({"type":"fs.read","id":3,"path":["a"]})",
       errorReply(3, "INVALID_PARAMS", "fs.read parameter 'path' must be a string.")},
      // null counts as absent: the root itself, which is a folder
      {R"({"type":"fs.read","id":4,"path":null})", errorReply(4, "FS_READ_FAILED", "Cannot read file: " + left.string())},
      {R"({"type":"fs.write","id":5,"path":"a","dataBase64":{}})",
       errorReply(5, "INVALID_PARAMS", "fs.write parameter 'dataBase64' must be a string.")},
      {R"({"type":"fs.rename","id":6,"path":"a.txt"})", errorReply(6, "UNKNOWN_COMMAND", "Unsupported command type: fs.rename")},
      {R"({"type":"fs.rename","id":7,"path":"../a.txt"})",
       errorReply(7, "UNKNOWN_COMMAND", "Unsupported command type: fs.rename")},
      {R"({"id":8})", errorReply(8, "INVALID_REQUEST", notAnObject)},
      {R"({"type":"fs.read","path":"../x"})", errorReply(nullptr, "PATH_REFUSED", refused)},
      {R"({"type":"fs.read","id":{"nested":[1,"two"]},"path":"../x"})",
       errorReply(Json{{"nested", {1, "two"}}}, "PATH_REFUSED", refused)},
      {R"({"type":"fs.read","id":"text id","path":"/x"})", errorReply("text id", "PATH_REFUSED", refused)},
  };
  for (const Case& c : cases) EXPECT_EQ(askText(bridge, c.text), c.expected) << c.text;
  EXPECT_FALSE(std::filesystem::exists(left / "a"));  // the wrongly typed write wrote nothing
}

TEST_F(FsBridgeEnvelope, SessionReportsTheLaunchedRoots) {
  writeText(scratch / "files/a.txt", "12345");
  writeText(scratch / "files/b.txt", "");
  std::filesystem::create_directories(scratch / "folders/x");
  std::filesystem::create_directories(scratch / "folders/y");
  std::filesystem::create_directory_symlink(scratch / "folders/y", scratch / "folders/link");
  // A file's size is its byte count, so "12345" gives 5; folders and missing files are expected
  // with 0.
  auto side = [](const std::string& name, const std::filesystem::path& path, std::uint64_t size) {
    return Json{{"name", name}, {"path", path.string()}, {"size", size}};
  };
  auto session = [](const char* kind, Json leftSide, Json rightSide) {
    return Json{{"version", "1.0.0"}, {"kind", kind}, {"tool", "code"}, {"left", leftSide}, {"right", rightSide}};
  };
  // The link points to folders/y but must be reported under its own name and path, not its
  // target's.
  std::filesystem::path x = scratch / "folders/x", link = scratch / "folders/link";
  std::filesystem::path a = scratch / "files/a.txt", b = scratch / "files/b.txt", missing = scratch / "missing.txt";
  // With a trailing slash a path has no last component, which is why the name expected for this
  // root is empty.
  std::filesystem::path slashed = (scratch / "folders/x").string() + "/";
  struct Case {
    std::filesystem::path leftRoot;
    std::filesystem::path rightRoot;
    Json expected;
  };
  // The kind is "folders" only when both roots are folders; a folder beside a file gives "files",
  // and so does a missing path beside a file. One empty root, on either side, is enough for a null
  // session.
  const std::vector<Case> cases = {
      {x, link, session("folders", side("x", x, 0), side("link", link, 0))},
      {a, b, session("files", side("a.txt", a, 5), side("b.txt", b, 0))},
      {x, a, session("files", side("x", x, 0), side("a.txt", a, 5))},
      {missing, a, session("files", side("missing.txt", missing, 0), side("a.txt", a, 5))},
      {slashed, x, session("folders", side("", slashed, 0), side("x", x, 0))},
      {"", a, nullptr},
      {a, "", nullptr},
  };
  for (const Case& c : cases) {
    FsBridge sessionBridge(c.leftRoot, c.rightRoot);
    Json expected = {{"type", "fsSession"}, {"id", 9}, {"session", c.expected}};
    EXPECT_EQ(ask(sessionBridge, {{"type", "fs.session"}, {"id", 9}}), expected) << c.leftRoot << " " << c.rightRoot;
  }

  // Nothing is cached: the answer follows the disk.
  FsBridge filesBridge(a, b);
  // The file was empty when the bridge was built and holds 5 bytes now, so a size remembered from
  // construction would show as 0.
  writeText(b, "grown");
  EXPECT_EQ(ask(filesBridge, {{"type", "fs.session"}})["session"]["right"]["size"], 5);
}

TEST_F(FsBridgeEnvelope, WithoutLaunchPathsOnlyTheSessionAnswers) {
  FsBridge empty("", "");
  EXPECT_EQ(ask(empty, {{"type", "fs.session"}, {"id", 1}}), (Json{{"type", "fsSession"}, {"id", 1}, {"session", nullptr}}));
  // Without roots the path is refused whatever the command, so it does not matter that fs.write
  // comes without data here.
  for (const char* type : {"fs.read", "fs.list", "fs.stat", "fs.write", "fs.mkdir", "fs.delete", "fs.compare", "fs.hash"}) {
    EXPECT_EQ(ask(empty, {{"type", type}, {"id", 2}, {"path", "a.txt"}}),
              errorReply(2, "PATH_REFUSED", "Invalid or unauthorized path."))
        << type;
  }
}

TEST_F(FsBridgeEnvelope, ResetRootsMovesTheBoundary) {
  writeText(left / "old.txt", "old");
  writeText(scratch / "picked/new.txt", "new");
  // Only the left root changes, on the same bridge object, so the requests below show that later
  // calls use the new root.
  bridge.resetRoots(scratch / "picked", right);
  EXPECT_EQ(ask(bridge, {{"type", "fs.read"}, {"path", "new.txt"}})["dataBase64"], "bmV3");
  // old.txt still exists under the former root; the error shows that this root is no longer
  // searched.
  EXPECT_EQ(ask(bridge, {{"type", "fs.read"}, {"path", "old.txt"}})["type"], "error");
  EXPECT_EQ(ask(bridge, {{"type", "fs.session"}})["session"]["left"]["path"], (scratch / "picked").string());
}

}  // namespace
}  // namespace zt::fs
