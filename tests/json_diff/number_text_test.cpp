/*
 * Exercises numbers as text, first one literal at a time, then inside whole documents. The table
 * test sends each literal through the classifier, then on to the digit count and the double
 * conversion as far as its kind allows. The other test is a chain whose steps build on each other:
 * open a pair, compare, copy two values from side a to side b, save b, and open the saved file
 * against the left one in a fresh engine.
 */
#include "json_diff/number_text.h"

#include <gtest/gtest.h>

#include "edit_test_support.h"

namespace zt::json {
namespace {

using namespace zt::json::testing;

TEST(NumberText, GrammarAndRange) {
  struct Case {
    std::string text;
    NumberTextKind kind;
    // Leading zeros count, but sign, point and exponent do not: -1.5e+3 has 2 digits and
    // 0.00001e-400 has 6.
    std::size_t digits;
    double value;  // for decimals
    // Tells two zero results apart: 1e400 is too large and gives 0 with the flag set,
    // 123e-10000000 is too small and gives 0 with it clear.
    bool overflows;
  };
  const std::vector<Case> cases = {
      {"0", NumberTextKind::Integer, 1, 0, false},
      {"-0", NumberTextKind::Integer, 1, 0, false},
      {"123456789012345678901234567890", NumberTextKind::Integer, 30, 0, false},
      {"-1.5e+3", NumberTextKind::Decimal, 2, -1500, false},
      {"0.000000000000000000001e21", NumberTextKind::Decimal, 22, 1, false},
      {"1e400", NumberTextKind::Decimal, 1, 0, true},
      {"-123123e100000", NumberTextKind::Decimal, 6, 0, true},
      {"0.4e" + std::string(400, '9'), NumberTextKind::Decimal, 2, 0, true},
      {"123e-10000000", NumberTextKind::Decimal, 3, 0, false},
      {"0.00001e-400", NumberTextKind::Decimal, 6, 0, false},
      {"100e-305", NumberTextKind::Decimal, 3, 1e-303, false},
      {"0.0e999999", NumberTextKind::Decimal, 2, 0, false},
      {"1.7976931348623157e308", NumberTextKind::Decimal, 17, 1.7976931348623157e308, false},
      {"1.8e308", NumberTextKind::Decimal, 2, 0, true},
      {"", NumberTextKind::Invalid, 0, 0, false},
      {"-", NumberTextKind::Invalid, 0, 0, false},
      {"01", NumberTextKind::Invalid, 0, 0, false},
      {"1.", NumberTextKind::Invalid, 0, 0, false},
      {".5", NumberTextKind::Invalid, 0, 0, false},
      {"1e", NumberTextKind::Invalid, 0, 0, false},
      {"1e+", NumberTextKind::Invalid, 0, 0, false},
      {"+1", NumberTextKind::Invalid, 0, 0, false},
      {"1.5x", NumberTextKind::Invalid, 0, 0, false},
      {"1 ", NumberTextKind::Invalid, 0, 0, false},
      {"0x10", NumberTextKind::Invalid, 0, 0, false},
  };
  for (const Case& c : cases) {
    // One case has an exponent of 400 digits, so the trace is cut to 40 characters.
    SCOPED_TRACE(c.text.substr(0, 40));
    EXPECT_EQ(classifyNumberText(c.text), c.kind);
    if (c.kind == NumberTextKind::Invalid) continue;
    EXPECT_EQ(significandDigits(c.text), c.digits);
    if (c.kind != NumberTextKind::Decimal) continue;
    // Starts as the opposite of the expected flag, so a conversion that leaves it unwritten fails
    // the check below.
    bool overflows = !c.overflows;
    EXPECT_EQ(decimalTextValue(c.text, overflows), c.value);
    EXPECT_EQ(overflows, c.overflows);
  }
}

// Numbers beyond 64-bit integers and doubles through the commands: they compare by their
// text (and long decimals by their value), key records, copy and save like any other.
TEST(NumberText, NumbersBeyondTheParserOpenCompareCopyAndSave) {
  // The two values of "big" differ by 1, far less than the spacing of doubles near 1e20, so a
  // comparison by double would call them same. "long" has more digits here than on the right, but
  // both round to one double.
  const std::string left = R"({
  "items": [
    {"id": 123456789012345678901234567890, "v": 1e400},
    {"id": -98765432109876543210, "v": 2}
  ],
  "big": 100000000000000000000,
  "same": -1.5e+9999,
  "spelled": 1e400,
  "long": 3.14159265358979323846264338327950288
})";
  const std::string right = R"({
  "items": [
    {"id": -98765432109876543210, "v": 2},
    {"id": 123456789012345678901234567890, "v": 1E400}
  ],
  "big": 100000000000000000001,
  "same": -1.5e+9999,
  "spelled": 1E+400,
  "long": 3.141592653589793
})";
  TempFolder folder;
  JsonCommands engine;
  const Json view{{"onlyDiff", false}, {"expandedIds", {"$", "$.items"}}, {"limit", 2000}};
  Json opened = openPair(engine, folder, left, right, ".json", view);
  ASSERT_EQ(opened.value("kind", ""), "ok") << opened.dump();
  const auto statuses = [](const Json& page) {
    std::string out;
    for (const Json& item : page["items"]) out += item["label"].get<std::string>() + ":" + item["status"].get<std::string>() + " ";
    return out;
  };
  EXPECT_EQ(statuses(opened["pages"]["$"]), "items:changed big:changed same:same spelled:changed long:same ");
  EXPECT_EQ(statuses(opened["pages"]["$.items"]),
            "id=123456789012345678901234567890:changed id=-98765432109876543210:same ");
  EXPECT_EQ(opened["pages"]["$"]["items"][1]["a"]["preview"], "100000000000000000000");
  // The three leaves are big, spelled and the v of the first record, where 1e400 and 1E400 differ
  // in the case of one letter.
  EXPECT_EQ(opened["diffLeafTotal"], 3);

  const Json copied = engine.copyNodes(
      Json{{"from", "a"}, {"nodeIds", {"$.big", "$.items[id=123456789012345678901234567890].v"}}});
  ASSERT_EQ(copied.value("appliedCount", 0), 2) << copied.dump();
  EXPECT_EQ(copied["diffLeafTotal"], 1);
  const std::string copiedText = sideText(engine, "b");
  EXPECT_NE(copiedText.find("\"big\": 100000000000000000000,"), std::string::npos) << copiedText;
  // The lower-case e shows that the left spelling replaced the 1E400 of the right side.
  EXPECT_NE(copiedText.find("\"id\": 123456789012345678901234567890, \"v\": 1e400}"), std::string::npos)
      << copiedText;

  const fs::path savedPath = folder.path / "saved.json";
  ASSERT_TRUE(engine.save(Json{{"side", "b"}, {"outputPath", savedPath.string()}}).value("ok", false));
  EXPECT_EQ(readFile(savedPath), copiedText);
  JsonCommands reopened;
  Json request{{"leftPath", (folder.path / "left.json").string()}, {"rightPath", savedPath.string()}};
  request.update(view);
  const Json after = reopened.open(request, {});
  ASSERT_EQ(after.value("kind", ""), "ok") << after.dump();
  EXPECT_EQ(statuses(after["pages"]["$"]), "items:same big:same same:same spelled:changed long:same ");
  EXPECT_EQ(after["diffLeafTotal"], 1);
}

}  // namespace
}  // namespace zt::json
