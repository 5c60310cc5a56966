// Shared by the property tests: random pairs of JSON or NDJSON documents in several layouts,
// the second a changed copy of the first (values changed, members and elements added and
// removed), written as files and opened.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "edit_test_support.h"

namespace zt::json::generated_pairs {

using namespace zt::json::testing;

// How a generated document is written.
enum class Layout { TwoSpaces, FourSpaces, Tabs, Compact, CrLf, Bom, Ndjson };

// Every draw comes from one random engine, so a seed fixes the whole pair and a failing seed can
// be run again. Adding, removing or reordering a draw changes everything generated after it for
// the same seed.
class PairGenerator {
 public:
  explicit PairGenerator(unsigned seed) : random(seed) {}

  // The remainder gives 0 to count - 1, so `count` must be above zero.
  int pick(int count) { return static_cast<int>(random() % static_cast<unsigned>(count)); }
  // chance(30) is true for the draws 0 to 29 out of 0 to 99.
  bool chance(int percent) { return pick(100) < percent; }

  Json scalar() {
    switch (pick(6)) {
      case 0: return pick(1000) - 500;
      // Half of these strings hold a line break, quotes and a two-byte letter, so writing them
      // needs escapes and their byte and character lengths differ.
      case 1: return std::string(chance(50) ? "text" : "line\nbreak \"q\" \xC3\xA9") + std::to_string(pick(50));
      case 2: return chance(50);
      case 3: return nullptr;
      // Quarters from 0 to 24.75 are exact in binary, so writing and reading them back loses
      // nothing.
      case 4: return pick(100) / 4.0;
      default: return std::string(pick(8), 'v');
    }
  }

  // The caller supplies the id, while names come from only five values and often repeat, so just
  // the id tells records apart.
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
    // The top level makes 2 to 5 turns, deeper ones 0 to 3. Keys come from six names, and a
    // repeated name overwrites the earlier value, so the object may end up with fewer members than
    // turns.
    const int members = pick(4) + (depth == 0 ? 2 : 0);
    for (int i = 0; i < members; ++i) {
      const std::string key = "k" + std::to_string(pick(6));
      // The depth test ends the recursion: at depth 3 only scalars are made. Above that, 35% of
      // values are objects, 20% of the other 65% (13%) are arrays, and 52% are scalars.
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
    // The limit is drawn again before each turn, giving 0 to 5 items with short lists favoured.
    // Ids run 0, 10, 20 up to 40, well below the 1000 from which added records are numbered.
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
    // Drawn once for the whole list, so either all records have an id or all are free-form trees.
    const bool keyed = chance(70);
    for (int i = 0; i < pick(6) + 1; ++i) list.push_back(keyed ? record(i * 10) : Json(tree(1)));
    return list;
  }

  // A changed copy: values changed, members and elements added and removed.
  Json mutate(const Json& value, int depth) {
    if (value.is_object()) {
      Json result = Json::object();
      for (const auto& [key, member] : value.items()) {
        // A member is dropped 12% of the time, but an id is neither dropped nor changed, so a
        // surviving record can still be matched with its original.
        if (key != "id" && chance(12)) continue;
        result[key] = (key == "id") ? member : mutate(member, depth + 1);
      }
      if (chance(15)) result["added" + std::to_string(pick(3))] = chance(50) ? scalar() : tree(2);
      if (value.empty() && chance(30)) result["filled"] = scalar();
      return result;
    }
    if (value.is_array()) {
      Json result = Json::array();
      // The first element of the source decides for the whole array whether additions are records
      // with ids.
      const bool keyed = !value.empty() && value[0].is_object() && value[0].contains("id");
      for (const Json& element : value) {
        if (chance(15)) continue;
        result.push_back(mutate(element, depth + 1));
        if (chance(10)) result.push_back(keyed ? record(1000 + nextId++) : Json(chance(50) ? scalar() : tree(2)));
      }
      if (chance(15)) result.push_back(keyed ? record(1000 + nextId++) : scalar());
      return result;
    }
    // 30% of scalars are redrawn: 25.5% become another scalar, which may happen to be equal, and
    // 4.5% turn into an object.
    if (chance(30)) return chance(85) ? scalar() : tree(2);
    return value;
  }

  std::mt19937 random;
  // Counts on across all arrays of the pair, so no two added records share an id.
  int nextId = 0;
};

inline std::string write(const Json& value, Layout layout) {
  switch (layout) {
    case Layout::TwoSpaces: return value.dump(2);
    case Layout::FourSpaces: return value.dump(4) + "\n";
    case Layout::Tabs: return value.dump(1, '\t');
    case Layout::Compact: return value.dump();
    case Layout::Bom: return "\xEF\xBB\xBF" + value.dump(2);
    case Layout::CrLf: {
      // dump writes line breaks inside strings as escapes, so every raw line feed found here
      // belongs to the layout and can be given a carriage return without altering a value.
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
      // dump without an indent stays on one line, which keeps one record per line.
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

inline GeneratedPair generate(unsigned seed) {
  PairGenerator generator(seed);
  const std::vector<Layout> layouts = {Layout::TwoSpaces, Layout::FourSpaces, Layout::Tabs,
                                       Layout::Compact,   Layout::CrLf,       Layout::Bom};
  // Every fifth seed makes a stream pair: seed 4 has line feeds on both sides, while seed 9 turns
  // the right side's endings into CRLF, so the two sides differ in bytes even where records are
  // equal.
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
  // Dividing by 3 lets the right layout change at another pace than the left. Seed 7 gives 7 % 6 =
  // 1 and 2 % 6 = 2, four spaces against tabs, described as "layouts 1/2".
  const Layout rightLayout = layouts[(seed / 3) % layouts.size()];
  return {write(left, leftLayout), write(right, rightLayout), ".json",
          "layouts " + std::to_string(static_cast<int>(leftLayout)) + "/" + std::to_string(static_cast<int>(rightLayout))};
}

inline const Json kOverrides{{"$.grid", "position"}};

inline Json openGenerated(JsonCommands& engine, const TempFolder& folder, const GeneratedPair& pair) {
  return openPair(engine, folder, pair.left, pair.right, pair.extension, Json{{"overrides", kOverrides}});
}

// Ids of every difference, in stepping order.
inline std::vector<std::string> everyDifference(JsonCommands& engine, bool backwards = false) {
  // The request is empty, so no filter narrows the walk; stepThroughAll adds the direction and the
  // current id itself.
  return stepThroughAll(engine, Json::object(), backwards);
}

}  // namespace zt::json::generated_pairs
