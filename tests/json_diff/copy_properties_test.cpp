// Properties of copying, undo/redo, stepping and saving on generated document pairs.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "edit_test_support.h"

namespace zt::json {
namespace {

using namespace zt::json::testing;

// How a generated document is written.
enum class Layout { TwoSpaces, FourSpaces, Tabs, Compact, CrLf, Bom, Ndjson };

class PairGenerator {
 public:
  explicit PairGenerator(unsigned seed) : random(seed) {}

  int pick(int count) { return static_cast<int>(random() % static_cast<unsigned>(count)); }
  bool chance(int percent) { return pick(100) < percent; }

  Json scalar() {
    switch (pick(6)) {
      case 0: return pick(1000) - 500;
      case 1: return std::string(chance(50) ? "text" : "line\nbreak \"q\" \xC3\xA9") + std::to_string(pick(50));
      case 2: return chance(50);
      case 3: return nullptr;
      case 4: return pick(100) / 4.0;
      default: return std::string(pick(8), 'v');
    }
  }

  Json record(int id) {
    Json value = Json::object();
    value["id"] = id;
    value["name"] = "n" + std::to_string(pick(5));
    if (chance(50)) value["tags"] = Json::array({scalar(), scalar()});
    if (chance(40)) value["nested"] = Json{{"k", scalar()}, {"deep", Json{{"x", scalar()}}}};
    return value;
  }

  Json tree(int depth) {
    Json value = Json::object();
    const int members = pick(4) + (depth == 0 ? 2 : 0);
    for (int i = 0; i < members; ++i) {
      const std::string key = "k" + std::to_string(pick(6));
      if (depth < 3 && chance(35)) {
        value[key] = tree(depth + 1);
      } else if (depth < 3 && chance(20)) {
        value[key] = Json::array({scalar(), tree(depth + 1), scalar()});
      } else {
        value[key] = scalar();
      }
    }
    return value;
  }

  // The root of a JSON document: arrays matched by key ("items"), by order ("values") and,
  // through an override, by position ("grid"), plus a free-form tree.
  Json document() {
    Json root = Json::object();
    Json items = Json::array();
    for (int i = 0; i < pick(6); ++i) items.push_back(record(i * 10));
    root["items"] = items;
    Json values = Json::array();
    for (int i = 0; i < pick(7); ++i) values.push_back(pick(5));
    root["values"] = values;
    Json grid = Json::array();
    for (int i = 0; i < pick(4); ++i) grid.push_back(Json::array({pick(3), pick(3)}));
    root["grid"] = grid;
    root["meta"] = tree(0);
    if (chance(20)) root["empty"] = chance(50) ? Json::object() : Json::array();
    return root;
  }

  Json records() {
    Json list = Json::array();
    const bool keyed = chance(70);
    for (int i = 0; i < pick(6) + 1; ++i) list.push_back(keyed ? record(i * 10) : Json(tree(1)));
    return list;
  }

  // A changed copy: values changed, members and elements added and removed.
  Json mutate(const Json& value, int depth) {
    if (value.is_object()) {
      Json result = Json::object();
      for (const auto& [key, member] : value.items()) {
        if (key != "id" && chance(12)) continue;
        result[key] = (key == "id") ? member : mutate(member, depth + 1);
      }
      if (chance(15)) result["added" + std::to_string(pick(3))] = chance(50) ? scalar() : tree(2);
      if (value.empty() && chance(30)) result["filled"] = scalar();
      return result;
    }
    if (value.is_array()) {
      Json result = Json::array();
      const bool keyed = !value.empty() && value[0].is_object() && value[0].contains("id");
      for (const Json& element : value) {
        if (chance(15)) continue;
        result.push_back(mutate(element, depth + 1));
        if (chance(10)) result.push_back(keyed ? record(1000 + nextId++) : Json(chance(50) ? scalar() : tree(2)));
      }
      if (chance(15)) result.push_back(keyed ? record(1000 + nextId++) : scalar());
      return result;
    }
    if (chance(30)) return chance(85) ? scalar() : tree(2);
    return value;
  }

  std::mt19937 random;
  int nextId = 0;
};

std::string write(const Json& value, Layout layout) {
  switch (layout) {
    case Layout::TwoSpaces: return value.dump(2);
    case Layout::FourSpaces: return value.dump(4) + "\n";
    case Layout::Tabs: return value.dump(1, '\t');
    case Layout::Compact: return value.dump();
    case Layout::Bom: return "\xEF\xBB\xBF" + value.dump(2);
    case Layout::CrLf: {
      std::string text = value.dump(3);
      std::string result;
      for (char c : text) {
        if (c == '\n') result += '\r';
        result += c;
      }
      return result + "\r\n";
    }
    case Layout::Ndjson: {
      std::string text;
      for (const Json& record : value) text += record.dump() + "\n";
      return text;
    }
  }
  return {};
}

struct GeneratedPair {
  std::string left;
  std::string right;
  std::string extension;
  std::string description;
};

GeneratedPair generate(unsigned seed) {
  PairGenerator generator(seed);
  const std::vector<Layout> layouts = {Layout::TwoSpaces, Layout::FourSpaces, Layout::Tabs,
                                       Layout::Compact,   Layout::CrLf,       Layout::Bom};
  if (seed % 5 == 4) {
    const Json left = generator.records();
    const Json right = generator.mutate(left, 0);
    const bool crlf = seed % 10 == 9;
    GeneratedPair pair{write(left, Layout::Ndjson), write(right, Layout::Ndjson), ".ndjson", "ndjson"};
    if (crlf) {
      std::string converted;
      for (char c : pair.right) converted += c == '\n' ? std::string("\r\n") : std::string(1, c);
      pair.right = converted;
    }
    return pair;
  }
  const Json left = generator.document();
  const Json right = generator.mutate(left, 0);
  const Layout leftLayout = layouts[seed % layouts.size()];
  const Layout rightLayout = layouts[(seed / 3) % layouts.size()];
  return {write(left, leftLayout), write(right, rightLayout), ".json",
          "layouts " + std::to_string(static_cast<int>(leftLayout)) + "/" + std::to_string(static_cast<int>(rightLayout))};
}

const Json kOverrides{{"$.grid", "position"}};

Json openGenerated(JsonEngine& engine, const TempFolder& folder, const GeneratedPair& pair) {
  return openPair(engine, folder, pair.left, pair.right, pair.extension, Json{{"overrides", kOverrides}});
}

// Ids of the differing child rows of the root (or the root itself when it has none).
std::vector<std::string> topLevelDifferences(JsonEngine& engine) {
  const Json page = engine.children(Json{{"parentId", "$"}, {"onlyDiff", true}, {"limit", 5000}});
  std::vector<std::string> ids;
  for (const Json& item : page["items"]) ids.push_back(item["id"].get<std::string>());
  if (ids.empty()) ids.push_back("$");
  return ids;
}

// Ids of every difference, in stepping order.
std::vector<std::string> everyDifference(JsonEngine& engine, bool backwards = false) {
  std::vector<std::string> ids;
  Json request{{"currentId", ""}, {"delta", backwards ? -1 : 1}};
  for (int guard = 0; guard < 100000; ++guard) {
    const Json step = engine.stepDiff(request);
    if (step["targetId"].is_null()) break;
    const std::string id = step["targetId"].get<std::string>();
    if (!ids.empty() && id == ids.front()) break;
    ids.push_back(id);
    request["currentId"] = id;
  }
  return ids;
}

// Raw target bytes of the root's identical child rows: copying must not touch them.
std::map<std::string, std::string> identicalChildren(JsonEngine& engine, const std::string& targetSide) {
  std::map<std::string, std::string> texts;
  const Json page = engine.children(Json{{"parentId", "$"}, {"onlyDiff", false}, {"limit", 5000}});
  for (const Json& item : page["items"]) {
    if (item["status"] != "same") continue;
    const std::string id = item["id"].get<std::string>();
    texts[id] = engine.slice(Json{{"side", targetSide}, {"nodeId", id}, {"maxBytes", 4194304}})["text"];
  }
  return texts;
}

TEST(CopyProperties, CopyingEveryDifferenceLeavesNoneAndKeepsTheLayout) {
  for (unsigned seed = 0; seed < 40; ++seed) {
    const GeneratedPair pair = generate(seed);
    for (const std::string from : {"a", "b"}) {
      for (const bool leaves : {false, true}) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " " + pair.description + " from " + from +
                     (leaves ? " every difference" : " top level"));
        const std::string target = from == "a" ? "b" : "a";
        TempFolder folder;
        JsonEngine engine;
        ASSERT_EQ(openGenerated(engine, folder, pair).value("kind", ""), "ok") << pair.left << "\n--\n" << pair.right;
        const std::string before = sideText(engine, target);
        const std::map<std::string, std::string> untouched = identicalChildren(engine, target);
        const std::vector<std::string> ids = leaves ? everyDifference(engine) : topLevelDifferences(engine);
        const Json result = engine.copyNodes(Json{{"from", from}, {"nodeIds", ids}});
        ASSERT_FALSE(result.contains("error")) << result.dump() << "\nleft:\n" << pair.left << "\nright:\n" << pair.right;
        EXPECT_EQ(result["diffLeafTotal"], 0) << "left:\n" << pair.left << "\nright:\n" << pair.right
                                              << "\nafter:\n" << sideText(engine, target);
        EXPECT_EQ(sideText(engine, from), from == "a" ? pair.left : pair.right);
        // Line breaks stay those of the target.
        const std::string after = sideText(engine, target);
        if (before.find("\r\n") != std::string::npos) {
          for (std::size_t at = after.find('\n'); at != std::string::npos; at = after.find('\n', at + 1)) {
            ASSERT_TRUE(at > 0 && after[at - 1] == '\r') << "bare line feed at " << at << "\n" << after;
          }
        } else if (before.find('\n') != std::string::npos) {
          EXPECT_EQ(after.find('\r'), std::string::npos) << after;
        }
        for (const auto& [id, text] : untouched) {
          EXPECT_EQ(engine.slice(Json{{"side", target}, {"nodeId", id}, {"maxBytes", 4194304}})["text"], text) << id;
        }
        // Undo restores the bytes exactly, redo the edited bytes.
        const std::string edited = sideText(engine, target);
        if (result["appliedCount"].get<int>() > 0) {
          EXPECT_NE(edited, before);
          const Json undone = engine.undo(Json{{"side", target}});
          EXPECT_EQ(sideText(engine, target), before);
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

TEST(CopyProperties, UndoAllRedoAllAndTheSavedPoint) {
  for (unsigned seed = 100; seed < 125; ++seed) {
    const GeneratedPair pair = generate(seed);
    SCOPED_TRACE("seed " + std::to_string(seed) + " " + pair.description);
    TempFolder folder;
    JsonEngine engine;
    ASSERT_EQ(openGenerated(engine, folder, pair).value("kind", ""), "ok") << pair.left << "\n--\n" << pair.right;
    // One step per difference, each a separate command, from both directions in turn.
    std::vector<std::string> texts{sideText(engine, "b")};
    int steps = 0;
    for (int round = 0; round < 6; ++round) {
      const std::vector<std::string> ids = everyDifference(engine);
      if (ids.empty()) break;
      const Json result = engine.copyNodes(Json{{"from", "a"}, {"nodeIds", {ids[round % ids.size()]}}});
      ASSERT_FALSE(result.contains("error")) << result.dump();
      if (result["appliedCount"].get<int>() == 0) continue;
      ++steps;
      texts.push_back(sideText(engine, "b"));
      if (steps == 2) {
        const Json saved = engine.save(Json{{"side", "b"}});
        ASSERT_TRUE(saved.value("ok", false)) << saved.dump();
      }
    }
    const int savedAt = steps >= 2 ? 2 : 0;
    for (int i = steps; i > 0; --i) {
      const Json undone = engine.undo(Json{{"side", "b"}});
      EXPECT_EQ(sideText(engine, "b"), texts[i - 1]);
      EXPECT_EQ(undone["dirty"]["b"], i - 1 != savedAt) << "after undoing step " << i;
    }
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
    JsonEngine engine;
    ASSERT_EQ(openGenerated(engine, folder, pair).value("kind", ""), "ok") << pair.left << "\n--\n" << pair.right;
    const std::vector<std::string> forwards = everyDifference(engine);
    const std::set<std::string> unique(forwards.begin(), forwards.end());
    EXPECT_EQ(unique.size(), forwards.size());
    std::vector<std::string> backwards = everyDifference(engine, true);
    // Backwards starts at the last difference and wraps; reversed it is the forward order.
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(backwards, forwards);
    if (!forwards.empty()) {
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
    JsonEngine engine;
    ASSERT_EQ(openGenerated(engine, folder, pair).value("kind", ""), "ok") << pair.left << "\n--\n" << pair.right;
    // Copy half of the differences so the saved pair still differs.
    const std::vector<std::string> ids = everyDifference(engine);
    std::vector<std::string> half(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(ids.size() / 2));
    if (!half.empty()) engine.copyNodes(Json{{"from", "a"}, {"nodeIds", half}});
    const Json view{{"onlyDiff", false}, {"expandedIds", {"$"}}, {"limit", 2000}};
    const Json before = engine.setMatch(Json{{"overrides", kOverrides}, {"onlyDiff", false},
                                              {"expandedIds", {"$"}}, {"limit", 2000}});
    const fs::path savedPath = folder.path / ("saved" + pair.extension);
    const Json saved = engine.save(Json{{"side", "b"}, {"outputPath", savedPath.string()}});
    ASSERT_TRUE(saved.value("ok", false)) << saved.dump();
    EXPECT_EQ(saved["backupPath"], "");
    EXPECT_EQ(readFile(savedPath), sideText(engine, "b"));

    JsonEngine reopened;
    Json request{{"leftPath", (folder.path / ("left" + pair.extension)).string()},
                 {"rightPath", savedPath.string()},
                 {"overrides", kOverrides}};
    request.update(view);
    const Json after = reopened.open(request, {});
    ASSERT_EQ(after.value("kind", ""), "ok");
    EXPECT_EQ(after["root"], before["root"]);
    EXPECT_EQ(after["pages"], before["pages"]);
    EXPECT_EQ(after["diffLeafTotal"], before["diffLeafTotal"]);
    EXPECT_EQ(everyDifference(reopened), everyDifference(engine));
  }
}

}  // namespace
}  // namespace zt::json
