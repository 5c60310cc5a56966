// Rows are paired by their number in scan order, and DuckDB scans large files with several
// threads: two copies of one large file must still pair every row with itself, every time.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "columnar_diff/columnar_engine.h"
#include "text/sql_quoting.h"
#include "columnar_fixture.h"

namespace zt::columnar {
namespace {

constexpr std::int64_t kRows = 5000000;

struct LargeCase {
  std::string extension;
  std::string copyOptions;  // of the COPY that writes the file
};

TEST(ColumnarDeterminism, CopiesOfLargeFilesCompareAllSameEveryTime) {
  const std::vector<LargeCase> cases = {
      {".csv", "(HEADER)"},
      // Fifty row groups, so the reader hands them to several threads.
      {".parquet", "(FORMAT parquet, ROW_GROUP_SIZE 100000)"},
  };
  testing::TempFolder folder;
  testing::FixtureWriter writer;
  for (const LargeCase& c : cases) {
    SCOPED_TRACE(c.extension);
    const std::string left = folder.file("left" + c.extension);
    const std::string right = folder.file("right" + c.extension);
    writer.run("COPY (SELECT range AS id, (range * 7919) % 1000003 AS v, 'row ' || range AS s FROM range(" +
               std::to_string(kRows) + ")) TO " + text::quoteLiteral(left) + " " + c.copyOptions);
    std::filesystem::copy_file(left, right);

    ColumnarEngine engine(testing::runtimeBinding());
    const Json opened = engine.open(left, right);
    ASSERT_EQ(opened["kind"], "ok") << opened.dump();
    EXPECT_EQ(opened["items"][0]["status"], "same");
    EXPECT_EQ(opened["items"][0]["records"], Json({kRows, kRows}));

    const Json expected = {{"same", kRows}, {"changed", 0}, {"leftOnly", 0}, {"rightOnly", 0}};
    for (int attempt = 0; attempt < 2; ++attempt) {
      SCOPED_TRACE(attempt);
      const Json summary = engine.compareTable("data", "data");
      ASSERT_FALSE(summary.contains("error")) << summary.dump();
      EXPECT_EQ(summary["counts"], expected);
    }
    // The numbering follows the file: position n holds the row with id n - 1.
    const Json page = engine.page(kRows - 3, 3, "all");
    ASSERT_EQ(page["rows"].size(), 3u);
    for (std::int64_t index = 0; index < 3; ++index) {
      const Json& row = page["rows"][index];
      EXPECT_EQ(row["seq"], kRows - 2 + index);
      EXPECT_EQ(row["left"][0], std::to_string(kRows - 3 + index));
      EXPECT_EQ(row["left"], row["right"]);
    }
  }
}

}  // namespace
}  // namespace zt::columnar
