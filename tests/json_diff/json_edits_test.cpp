// Undo, redo, swap, match overrides and the way back from a text that does not parse.
#include <gtest/gtest.h>

#include "edit_test_support.h"
#include "json_diff/document_edits.h"
#include "json_diff/document_parser.h"
#include "json_diff/tree_matcher.h"

namespace zt::json {
namespace {

using namespace zt::json::testing;

// The cases form one script run against a single session, so each row starts from the state the
// row before it left. Reordering or dropping a row changes what the later rows must expect.
TEST(JsonEdits, UndoRedoAndDirty) {
  TempFolder folder;
  JsonCommands engine;
  ASSERT_EQ(openPair(engine, folder, R"({"a":1,"b":2,"c":3})", R"({"a":9,"b":8,"c":7})").value("kind", ""), "ok");
  // Kept as the engine renders it right after opening, so the rows that undo everything compare
  // with the loaded text itself.
  const std::string original = sideText(engine, "b");
  // Each command, then the text of b, dirty b, canUndo b and canRedo b.
  struct Case {
    std::string name;
    Json command;  // "op" names the engine call
    std::string text;
    bool dirty;
    bool canUndo;
    bool canRedo;
  };
  // Dirty means different from the last saved text, not from the loaded one. The save happens
  // after two copies, so one undo from there makes b dirty, the redo makes it clean again, and two
  // undos reach the loaded text while b is still dirty. Saving keeps the undo steps, so canUndo
  // stays true after it.
  const std::vector<Case> cases = {
      {"undo with nothing to undo", {{"op", "undo"}}, original, false, false, false},
      {"copy a", {{"op", "copy"}, {"nodeIds", {"$.a"}}}, R"({"a":1,"b":8,"c":7})", true, true, false},
      {"copy b", {{"op", "copy"}, {"nodeIds", {"$.b"}}}, R"({"a":1,"b":2,"c":7})", true, true, false},
      {"save", {{"op", "save"}}, R"({"a":1,"b":2,"c":7})", false, true, false},
      {"undo past the save: the text now differs from the file", {{"op", "undo"}}, R"({"a":1,"b":8,"c":7})", true,
       true, true},
      {"redo back to the saved point", {{"op", "redo"}}, R"({"a":1,"b":2,"c":7})", false, true, false},
      {"undo", {{"op", "undo"}}, R"({"a":1,"b":8,"c":7})", true, true, true},
      {"undo to the loaded text, which is no longer the file", {{"op", "undo"}}, original, true, false, true},
      {"redo", {{"op", "redo"}}, R"({"a":1,"b":8,"c":7})", true, true, true},
      {"a new change drops the redo step", {{"op", "copy"}, {"nodeIds", {"$.c"}}}, R"({"a":1,"b":8,"c":3})", true,
       true, false},
      {"redo with nothing to redo", {{"op", "redo"}}, R"({"a":1,"b":8,"c":3})", true, true, false},
      {"undo of side a changes nothing", {{"op", "undo"}, {"side", "a"}}, R"({"a":1,"b":8,"c":3})", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Worked on as a copy because "op" is taken out before the rest is sent; the engine gets only
    // its own parameters.
    Json request = c.command;
    const std::string op = request["op"];
    request.erase("op");
    Json result;
    if (op == "undo") result = engine.undo(request);
    if (op == "redo") result = engine.redo(request);
    if (op == "copy") result = engine.copyNodes(request);
    if (op == "save") {
      result = engine.save(request);
      ASSERT_TRUE(result.value("ok", false)) << result.dump();
      // The checks below need the dirty, canUndo and canRedo fields. Side a has no history here,
      // so its undo leaves both texts alone and still reports them.
      result = engine.undo(Json{{"side", "a"}});  // a snapshot without changing anything
    }
    ASSERT_FALSE(result.contains("error")) << result.dump();
    EXPECT_EQ(sideText(engine, "b"), c.text);
    EXPECT_EQ(result["dirty"]["b"], c.dirty);
    EXPECT_EQ(result["dirty"]["a"], false);
    EXPECT_EQ(result["canUndo"]["b"], c.canUndo);
    EXPECT_EQ(result["canRedo"]["b"], c.canRedo);
  }
}

// Dirty flags and undo steps must travel with the document when the sides change places, and two
// swaps must bring back the first arrangement.
TEST(JsonEdits, SwapTwiceRestoresSidesAndHistory) {
  TempFolder folder;
  JsonCommands engine;
  ASSERT_EQ(openPair(engine, folder, R"({"a":1})", R"({"a":2,"b":3})").value("kind", ""), "ok");
  // After this copy b is {"a":1,"b":3}: dirty, with one undo step, and still holding a member that
  // a lacks.
  ASSERT_EQ(engine.copyNodes(Json{{"nodeIds", {"$.a"}}})["appliedCount"], 1);
  const Json swapped = engine.swap(Json::object());
  EXPECT_EQ(swapped["leftName"], "right.json");
  EXPECT_EQ(swapped["rightName"], "left.json");
  EXPECT_EQ(swapped["dirty"], (Json{{"a", true}, {"b", false}}));
  EXPECT_EQ(swapped["canUndo"], (Json{{"a", true}, {"b", false}}));
  EXPECT_EQ(sideText(engine, "a"), R"({"a":1,"b":3})");
  // With b as the right side its extra member counted as added; the same member on the left counts
  // as removed, so the counts are taken anew after a swap.
  EXPECT_EQ(swapped["root"]["counts"]["added"], 0);
  EXPECT_EQ(swapped["root"]["counts"]["removed"], 1);  // "b" now exists only on the left
  const Json back = engine.swap(Json::object());
  EXPECT_EQ(back["leftName"], "left.json");
  EXPECT_EQ(back["dirty"], (Json{{"a", false}, {"b", true}}));
  EXPECT_EQ(back["canUndo"], (Json{{"a", false}, {"b", true}}));
  // The step recorded before both swaps must still apply to the document it was made on, giving
  // back "a":2.
  engine.undo(Json{{"side", "b"}});
  EXPECT_EQ(sideText(engine, "b"), R"({"a":2,"b":3})");
}

TEST(JsonEdits, SetMatchReplacesTheOverrides) {
  TempFolder folder;
  JsonCommands engine;
  const std::string left = R"({"list":[{"id":1,"v":1},{"id":2,"v":2}]})";
  const std::string right = R"({"list":[{"id":2,"v":2},{"id":1,"v":1}]})";
  ASSERT_EQ(openPair(engine, folder, left, right).value("kind", ""), "ok");
  struct Case {
    Json overrides;
    Json expectedOverrides;
    std::uint64_t diffLeafTotal;
  };
  // By position, record 1 meets record 2 twice, and id and v differ each time: 2 * 2 = 4 leaves.
  // Paired by id the records are equal, so 0. The entry whose value is the number 3 is dropped
  // because it names no mode. The last row sends no overrides at all, which clears the earlier
  // ones instead of keeping them, and the pairing chosen without them also finds no difference.
  const std::vector<Case> cases = {
      {Json{{"$.list", "position"}, {"ignored", 3}}, Json{{"$.list", "position"}}, 4},
      {Json{{"$.list", "id"}}, Json{{"$.list", "id"}}, 0},
      {nullptr, Json::object(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.overrides.dump());
    Json request = Json::object();
    if (!c.overrides.is_null()) request["overrides"] = c.overrides;
    const Json result = engine.setMatch(request);
    EXPECT_EQ(result["overrides"], c.expectedOverrides);
    EXPECT_EQ(result["diffLeafTotal"], c.diffLeafTotal);
  }
}

// Covers both ways to have no session: nothing was ever opened, and an open that failed because
// the left text does not parse.
TEST(JsonEdits, CommandsNeedAnOpenSession) {
  JsonCommands engine;
  const Json expected{{"error", "No JSON comparison session is open."}};
  EXPECT_EQ(engine.undo(Json::object()), expected);
  EXPECT_EQ(engine.redo(Json::object()), expected);
  EXPECT_EQ(engine.swap(Json::object()), expected);
  EXPECT_EQ(engine.setMatch(Json::object()), expected);
  EXPECT_EQ(engine.save(Json::object()), expected);
  TempFolder folder;
  EXPECT_EQ(openPair(engine, folder, "{", "{}").value("kind", ""), "error");
  EXPECT_EQ(engine.undo(Json::object()), expected);
}

// A session opened directly, with a refresh that can be told to fail.
class FailingRefresh : public ::testing::Test {
 protected:
  // Follows the steps of an open without files or engine: both texts are parsed before they are
  // matched, and the session is marked open last. parseDocument gives back a message only on
  // failure, hence ASSERT_FALSE. The sides differ in one leaf, b.
  void SetUp() override {
    session.left.text.assignOwned(R"({"a":1,"b":2})");
    session.right.text.assignOwned(R"({"a":1,"b":3})");
    ASSERT_FALSE(parseDocument(session.left, session.parser, false));
    ASSERT_FALSE(parseDocument(session.right, session.parser, false));
    computeMatch(session);
    session.sessionOpen = true;
  }
  // Gives a refresh whose first calls, as many as asked for, report a failure, and whose later
  // calls really parse. The remaining count lives in the closure, which is why the lambda is
  // mutable. It also holds the fixture's address, so it must not outlive the test.
  RefreshSide failing(int failures) {
    return [this, failures](JsonSession& target, Side side) mutable -> std::optional<std::string> {
      ++calls;
      if (failures-- > 0) return std::string("simulated parse failure");
      return reparseSide(target, side);
    };
  }
  JsonSession session;
  JsonEditHistory history;
  int calls = 0;
};

TEST_F(FailingRefresh, AChangeThatDoesNotParseIsRolledBack) {
  // In {"a":1,"b":3} the digit 3 is the byte at offset 11, so the range from 11 up to 12 replaces
  // just that digit and makes the sides equal.
  ASSERT_TRUE(applyEdits(session, history, Side::Right, {{11, 12, "2"}}));
  // One failure hits the refresh of the edited text; the refresh after the old text is put back
  // then succeeds, so the session stays open and the difference in b is there again.
  EXPECT_EQ(validateLastChange(session, history, Side::Right, failing(1)), "simulated parse failure");
  EXPECT_EQ(session.right.bytes(), R"({"a":1,"b":3})");
  EXPECT_FALSE(session.right.dirty);
  EXPECT_FALSE(history.canUndo(1));
  EXPECT_TRUE(session.sessionOpen);
  EXPECT_EQ(session.rows[session.rootRow].changed, 1u);
}

TEST_F(FailingRefresh, UndoAndRedoThatDoNotParseKeepTheSessionUsable) {
  ASSERT_TRUE(applyEdits(session, history, Side::Right, {{11, 12, "2"}}));
  ASSERT_FALSE(validateLastChange(session, history, Side::Right));
  struct Case {
    bool backwards;
    int failures;
    bool sessionOpen;
  };
  // The rows build on each other, starting from b equal to 2. The failed undo stays at 2, the next
  // undo reaches 3, and the failed redo stays at 3. In the last row the way back fails as well,
  // leaving no parsed tree to show, so the session closes and its history goes.
  const std::vector<Case> cases = {{true, 1, true}, {true, 0, true}, {false, 1, true}, {false, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.backwards ? "undo" : "redo") + " failing " + std::to_string(c.failures));
    // Copied, because the replay changes the text it is later compared with.
    const std::string before(session.right.bytes());
    const bool canUndo = history.canUndo(1);
    const std::optional<std::string> failure = replayHistoryStep(session, history, Side::Right, c.backwards, failing(c.failures));
    EXPECT_EQ(failure.has_value(), c.failures > 0);
    EXPECT_EQ(session.sessionOpen, c.sessionOpen);
    if (!c.sessionOpen) {
      EXPECT_TRUE(session.rows.empty());
      EXPECT_FALSE(history.canUndo(1));
      // The closed session has no rows, so the root checks below cannot be made.
      continue;
    }
    if (c.failures > 0) {
      EXPECT_EQ(session.right.bytes(), before);
      EXPECT_EQ(history.canUndo(1), canUndo);
    }
    ASSERT_NE(session.rootRow, kNoIndex);
    // The left side holds b as 2: with 3 on the right one leaf is changed, with 2 none is.
    EXPECT_EQ(session.rows[session.rootRow].changed, session.right.bytes() == R"({"a":1,"b":3})" ? 1u : 0u);
  }
}

}  // namespace
}  // namespace zt::json
