#include "json_diff/store_estimate.h"

#include <gtest/gtest.h>

#include "json_test_support.h"

namespace zt::json {
namespace {

// The node store is reserved from the estimate, so it must not fall short of the values
// there are (a store that grows moves), nor be far above them; the same for texts that
// are sampled rather than read whole.
TEST(StoreEstimate, ValuesAreCoveredWithoutMuchToSpare) {
  struct Case {
    std::string name;
    std::string text;
    bool asStream;
  };
  std::string records;
  std::string lines;
  for (int i = 0; i < 60000; ++i) {
    const std::string record = "{\"id\": " + std::to_string(i) + ", \"tags\": [\"a\", \"b\"], \"v\": {\"x\": " +
                               std::to_string(i % 7) + ", \"s\": \"text, with a comma\"}}";
    records += (i == 0 ? "[\n  " : ",\n  ") + record;
    lines += record + "\n";
  }
  records += "\n]\n";
  const std::vector<Case> cases = {
      {"small object", R"({"a": [1, 2, {"b": null}], "c": "x"})", false},
      {"pretty array of records, sampled", records, false},
      {"stream of records, sampled", lines, true},
  };
  simdjson::ondemand::parser parser;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JsonDocument document;
    ASSERT_EQ(loading_testing::parseText(document, parser, c.text, c.asStream), "");
    const std::size_t values = document.nodes.size();
    const StoreEstimate estimate = estimateStore(c.text, c.asStream);
    EXPECT_GE(estimate.values, values);
    EXPECT_LE(estimate.values, values * 13 / 10 + 64);
  }
}

TEST(StoreEstimate, PairsThatCannotFitAreRefusedWithWhatTheyNeed) {
  const std::string text = "[" + std::string(1000, '1') + "," + std::string(1000, '2') + "]";
  // Two texts of 2003 bytes and about 2 values each, at 30 bytes a value.
  const std::uint64_t needed = openMemoryNeed(text, text, false);
  EXPECT_GE(needed, 2 * text.size() + 4 * 30);
  EXPECT_LE(needed, 2 * text.size() + 200 * 30);

  struct Case {
    std::uint64_t needed;
    std::uint64_t available;
    std::optional<std::string> refusal;
  };
  const std::vector<Case> cases = {
      {5'000'000'000, 6'000'000'000, std::nullopt},
      {6'000'000'000, 6'000'000'000, std::nullopt},
      {22'600'000'000, 21'000'000'000, "Not enough memory to open these files: about 23 GB needed"},
      {200'000'000, 100'000'000, "Not enough memory to open these files: about 1 GB needed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.needed);
    EXPECT_EQ(memoryRefusal(c.needed, c.available), c.refusal);
  }
}

}  // namespace
}  // namespace zt::json
