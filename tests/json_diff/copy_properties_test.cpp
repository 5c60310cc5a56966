// Properties of copying, undo/redo, stepping and saving on generated document pairs.
#include <gtest/gtest.h>

#include <set>

#include "edit_test_support.h"
#include "generated_pairs.h"

namespace zt::json {
namespace {

using namespace zt::json::testing;
using namespace zt::json::generated_pairs;

// Ids of the differing child rows of the root (or the root itself when it has none).
std::vector<std::string> topLevelDifferences(JsonCommands& engine) {
  // The limit is set high so that one page holds all the differing rows and no paging is needed.
  const Json page = engine.children(Json{{"parentId", "$"}, {"onlyDiff", true}, {"limit", 5000}});
  std::vector<std::string> ids;
  for (const Json& item : page["items"]) ids.push_back(item["id"].get<std::string>());
  // An object against an array, for example, differs only at the root. The fallback also avoids an
  // empty id list, which copyNodes refuses.
  if (ids.empty()) ids.push_back("$");
  return ids;
}

// Raw target bytes of the root's identical child rows: copying must not touch them.
std::map<std::string, std::string> identicalChildren(JsonCommands& engine, const std::string& targetSide) {
  std::map<std::string, std::string> texts;
  const Json page = engine.children(Json{{"parentId", "$"}, {"onlyDiff", false}, {"limit", 5000}});
  for (const Json& item : page["items"]) {
    // Differing rows are left out because the copy is expected to change their text.
    if (item["status"] != "same") continue;
    const std::string id = item["id"].get<std::string>();
    // The 4 MiB cap keeps slices of these small documents whole, so a comparison covers the full
    // text of the row.
    texts[id] = engine.slice(Json{{"side", targetSide}, {"nodeId", id}, {"maxBytes", 4194304}})["text"];
  }
  return texts;
}

// Each of the 40 seeds runs four times: in both directions, and with either the top-level rows or
// every single difference as ids. Both ways of choosing ids must end with equal documents.
TEST(CopyProperties, CopyingEveryDifferenceLeavesNoneAndKeepsTheLayout) {
  for (unsigned seed = 0; seed < 40; ++seed) {
    const GeneratedPair pair = generate(seed);
    for (const std::string from : {"a", "b"}) {
      for (const bool leaves : {false, true}) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " " + pair.description + " from " + from +
                     (leaves ? " every difference" : " top level"));
        const std::string target = from == "a" ? "b" : "a";
        TempFolder folder;
        // Every combination opens the pair afresh, since a copy edits the session and would leave
        // the next combination nothing to do.
        JsonCommands engine;
        ASSERT_EQ(openGenerated(engine, folder, pair).value("kind", ""), "ok") << pair.left << "\n--\n" << pair.right;
        const std::string before = sideText(engine, target);
        // Both snapshots of the target have to be taken before copyNodes runs, as they are what
        // the edited text and the undone text are measured against.
        const std::map<std::string, std::string> untouched = identicalChildren(engine, target);
        const std::vector<std::string> ids = leaves ? everyDifference(engine) : topLevelDifferences(engine);
        const Json result = engine.copyNodes(Json{{"from", from}, {"nodeIds", ids}});
        ASSERT_FALSE(result.contains("error")) << result.dump() << "\nleft:\n" << pair.left << "\nright:\n" << pair.right;
        EXPECT_EQ(result["diffLeafTotal"], 0) << "left:\n" << pair.left << "\nright:\n" << pair.right
                                              << "\nafter:\n" << sideText(engine, target);
        EXPECT_EQ(sideText(engine, from), from == "a" ? pair.left : pair.right);
        // Line breaks stay those of the target.
        const std::string after = sideText(engine, target);
        // A target with "\r\n" must have a "\r" before every "\n", also in text copied from a
        // source with bare line feeds. A target with bare line feeds must gain no "\r". A target
        // on a single line sets no style, so nothing is checked for it.
        if (before.find("\r\n") != std::string::npos) {
          for (std::size_t at = after.find('\n'); at != std::string::npos; at = after.find('\n', at + 1)) {
            ASSERT_TRUE(at > 0 && after[at - 1] == '\r') << "bare line feed at " << at << "\n" << after;
          }
        } else if (before.find('\n') != std::string::npos) {
          EXPECT_EQ(after.find('\r'), std::string::npos) << after;
        }
        // Rows are looked up again by id because their offsets may have moved; the bytes must
        // still be the same.
        for (const auto& [id, text] : untouched) {
          EXPECT_EQ(engine.slice(Json{{"side", target}, {"nodeId", id}, {"maxBytes", 4194304}})["text"], text) << id;
        }
        // Undo restores the bytes exactly, redo the edited bytes.
        const std::string edited = sideText(engine, target);
        // When nothing was applied there is no step to undo, and the edited text would equal the
        // earlier one.
        if (result["appliedCount"].get<int>() > 0) {
          EXPECT_NE(edited, before);
          const Json undone = engine.undo(Json{{"side", target}});
          EXPECT_EQ(sideText(engine, target), before);
          // Nothing was saved in between, so the text as opened is the clean state and undoing the
          // only edit returns to it.
          EXPECT_EQ(undone["dirty"][target], false);
          const Json redone = engine.redo(Json{{"side", target}});
          EXPECT_EQ(sideText(engine, target), edited);
          EXPECT_EQ(redone["dirty"][target], true);
          EXPECT_EQ(redone["diffLeafTotal"], 0);
        }
      }
    }
  }
}

// Builds up a history of single copies with a save in the middle, then walks it to both ends. The
// dirty flag must follow the distance from the saved text, not whether undo steps exist.
TEST(CopyProperties, UndoAllRedoAllAndTheSavedPoint) {
  for (unsigned seed = 100; seed < 125; ++seed) {
    const GeneratedPair pair = generate(seed);
    SCOPED_TRACE("seed " + std::to_string(seed) + " " + pair.description);
    TempFolder folder;
    JsonCommands engine;
    ASSERT_EQ(openGenerated(engine, folder, pair).value("kind", ""), "ok") << pair.left << "\n--\n" << pair.right;
    // One step per difference, each a separate command, from both directions in turn.
    std::vector<std::string> texts{sideText(engine, "b")};
    // Counts the copies that changed something. texts[i] holds side b after i such steps, and
    // texts[0] is the text as opened.
    int steps = 0;
    for (int round = 0; round < 6; ++round) {
      // The list is fetched anew each round because the previous copy removed at least one entry
      // from it or was skipped.
      const std::vector<std::string> ids = everyDifference(engine);
      if (ids.empty()) break;
      // The index varies the place of the edit: in round 5 with 4 differences left it is 5 % 4 =
      // 1. Copies run from a to b, so the whole history belongs to b.
      const Json result = engine.copyNodes(Json{{"from", "a"}, {"nodeIds", {ids[round % ids.size()]}}});
      ASSERT_FALSE(result.contains("error")) << result.dump();
      // A skipped copy adds no undo step, so recording its text would shift texts against the
      // history.
      if (result["appliedCount"].get<int>() == 0) continue;
      ++steps;
      texts.push_back(sideText(engine, "b"));
      // Saving after the second step must keep the undo history, since the loops below walk back
      // past this point.
      if (steps == 2) {
        const Json saved = engine.save(Json{{"side", "b"}});
        ASSERT_TRUE(saved.value("ok", false)) << saved.dump();
      }
    }
    // With fewer than two steps no save took place, and the opened text at index 0 is the clean
    // one.
    const int savedAt = steps >= 2 ? 2 : 0;
    for (int i = steps; i > 0; --i) {
      const Json undone = engine.undo(Json{{"side", "b"}});
      EXPECT_EQ(sideText(engine, "b"), texts[i - 1]);
      // With 4 steps and the save at 2, undoing step 3 lands on texts[2] and is clean, while going
      // on to texts[1] and texts[0] is dirty again.
      EXPECT_EQ(undone["dirty"]["b"], i - 1 != savedAt) << "after undoing step " << i;
    }
    // One undo more than there are steps must be harmless and report that nothing is left.
    EXPECT_EQ(engine.undo(Json{{"side", "b"}})["canUndo"]["b"], false);
    for (int i = 1; i <= steps; ++i) {
      const Json redone = engine.redo(Json{{"side", "b"}});
      EXPECT_EQ(sideText(engine, "b"), texts[i]);
      EXPECT_EQ(redone["dirty"]["b"], i != savedAt) << "after redoing step " << i;
    }
    EXPECT_EQ(engine.redo(Json{{"side", "b"}})["canRedo"]["b"], false);
  }
}

TEST(CopyProperties, SteppingVisitsEachDifferenceOnceInBothDirections) {
  for (unsigned seed = 200; seed < 230; ++seed) {
    const GeneratedPair pair = generate(seed);
    SCOPED_TRACE("seed " + std::to_string(seed) + " " + pair.description);
    TempFolder folder;
    JsonCommands engine;
    ASSERT_EQ(openGenerated(engine, folder, pair).value("kind", ""), "ok") << pair.left << "\n--\n" << pair.right;
    const std::vector<std::string> forwards = everyDifference(engine);
    // A set drops repeats, so equal sizes prove that no id was visited twice.
    const std::set<std::string> unique(forwards.begin(), forwards.end());
    EXPECT_EQ(unique.size(), forwards.size());
    std::vector<std::string> backwards = everyDifference(engine, true);
    // Backwards starts at the last difference and wraps; reversed it is the forward order.
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(backwards, forwards);
    if (!forwards.empty()) {
      // Stepping on from the last difference must wrap to the first, with the index starting again
      // at 0.
      const Json wrapped = engine.stepDiff(Json{{"currentId", forwards.back()}});
      EXPECT_EQ(wrapped["targetId"], forwards.front());
      EXPECT_EQ(wrapped["index"], 0);
      EXPECT_EQ(wrapped["total"], forwards.size());
    }
  }
}

TEST(CopyProperties, SaveThenReopenGivesTheSameTree) {
  for (unsigned seed = 300; seed < 325; ++seed) {
    const GeneratedPair pair = generate(seed);
    SCOPED_TRACE("seed " + std::to_string(seed) + " " + pair.description);
    TempFolder folder;
    JsonCommands engine;
    ASSERT_EQ(openGenerated(engine, folder, pair).value("kind", ""), "ok") << pair.left << "\n--\n" << pair.right;
    // Copy half of the differences so the saved pair still differs.
    const std::vector<std::string> ids = everyDifference(engine);
    // Half is rounded down: 5 differences copy 2, and a single one copies none, which is why the
    // call is guarded against an empty list.
    std::vector<std::string> half(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(ids.size() / 2));
    if (!half.empty()) engine.copyNodes(Json{{"from", "a"}, {"nodeIds", half}});
    const Json view{{"onlyDiff", false}, {"expandedIds", {"$"}}, {"limit", 2000}};
    // Asks the edited session for its tree with the same options as the reopened one gets through
    // view; other options would make the pages below differ for no real reason.
    const Json before = engine.setMatch(Json{{"overrides", kOverrides}, {"onlyDiff", false},
                                              {"expandedIds", {"$"}}, {"limit", 2000}});
    // The extension is kept so that the saved file is read in the same format again.
    const fs::path savedPath = folder.path / ("saved" + pair.extension);
    const Json saved = engine.save(Json{{"side", "b"}, {"outputPath", savedPath.string()}});
    ASSERT_TRUE(saved.value("ok", false)) << saved.dump();
    // The output path is a new file, so there was nothing to back up.
    EXPECT_EQ(saved["backupPath"], "");
    EXPECT_EQ(readFile(savedPath), sideText(engine, "b"));

    JsonCommands reopened;
    // The left file on disk can be used as it is, because copying from a to b never changed side
    // a.
    Json request{{"leftPath", (folder.path / ("left" + pair.extension)).string()},
                 {"rightPath", savedPath.string()},
                 {"overrides", kOverrides}};
    request.update(view);
    const Json after = reopened.open(request, {});
    ASSERT_EQ(after.value("kind", ""), "ok");
    EXPECT_EQ(after["root"], before["root"]);
    EXPECT_EQ(after["pages"], before["pages"]);
    EXPECT_EQ(after["diffLeafTotal"], before["diffLeafTotal"]);
    // Beyond the first pages, both sessions must also step through the same differences in the
    // same order.
    EXPECT_EQ(everyDifference(reopened), everyDifference(engine));
  }
}

}  // namespace
}  // namespace zt::json
