// Times db.open, table.compare and table.page of the columnar engine on large Parquet and
// CSV pairs, against one plain DuckDB statement over the same files in the same run, and
// prints the ratios: rows paired by position, and rows paired by key on a second pair with
// rows deleted and inserted, where the key proposal is timed too. The files are made by
// the DuckDB runtime and kept for later runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "columnar_diff/columnar_engine.h"
#include "columnar_diff/duckdb_binding.h"
#include "columnar_diff/duckdb_database.h"
#include "text/sql_quoting.h"

namespace {

using zt::Json;
using namespace zt::columnar;

struct Options {
  long long rows = 10000000;
  int repeat = 3;
  int threads = 4;  // DuckDB threads of the engine and the baseline alike; 0: one per core
  bool keyedOnly = false;
  std::filesystem::path folder = std::filesystem::temp_directory_path() / "zt_columnar_bench";
};

Options parse(int argc, char** argv) {
  Options options;
  for (int index = 1; index + 1 < argc; index += 2) {
    const std::string name = argv[index];
    if (name == "--rows") options.rows = std::atoll(argv[index + 1]);
    if (name == "--repeat") options.repeat = std::max(1, std::atoi(argv[index + 1]));
    if (name == "--folder") options.folder = argv[index + 1];
    if (name == "--threads") options.threads = std::max(0, std::atoi(argv[index + 1]));
    if (name == "--cases") options.keyedOnly = std::string(argv[index + 1]) == "keyed";
  }
  return options;
}

double millisecondsOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

[[noreturn]] void fail(const std::string& message) {
  std::cerr << "columnar bench: " << message << "\n";
  std::exit(1);
}

void run(const DuckDbBinding& binding, const DuckDbDatabase& database, const std::string& sql) {
  std::string errorText;
  if (!binding.runQuery(database.connection(), sql, nullptr, errorText)) fail(sql + "\n" + errorText);
}

// A fresh database for the baseline statement, with the engine's thread limit.
DuckDbDatabase plainDatabase(const DuckDbBinding& binding, const Options& options) {
  auto opened = DuckDbDatabase::openInMemory(binding);
  if (auto* message = std::get_if<std::string>(&opened)) fail(*message);
  DuckDbDatabase database = std::move(std::get<DuckDbDatabase>(opened));
  if (options.threads > 0) run(binding, database, "SET threads = " + std::to_string(options.threads));
  return database;
}

struct Format {
  std::string name;       // "parquet" or "csv"
  std::string copyOptions;
  std::string reader;     // read_parquet or read_csv_auto
};

// The rows every pair starts from.
std::string baseRows(const std::string& rows) {
  return "SELECT range AS id, 'category ' || (range % 97) AS category, (range * 0.25)::DOUBLE AS amount, "
         "DATE '2020-01-01' + (range % 3650)::INTEGER AS day, 'note ' || (range % 5000) AS note FROM range(" + rows + ")";
}

// Writes each file of a pair from its SELECT unless an earlier run left it there.
void writePair(const DuckDbBinding& binding, const Format& format, const std::string& left, const std::string& leftSelect,
               const std::string& right, const std::string& rightSelect) {
  if (std::filesystem::exists(left) && std::filesystem::exists(right)) return;
  auto opened = DuckDbDatabase::openInMemory(binding);
  if (auto* message = std::get_if<std::string>(&opened)) fail(*message);
  const DuckDbDatabase& maker = std::get<DuckDbDatabase>(opened);
  for (const auto& [path, select] : {std::pair{&left, &leftSelect}, std::pair{&right, &rightSelect}})
    if (!std::filesystem::exists(*path))
      run(binding, maker, "COPY (" + *select + ") TO " + zt::text::quoteLiteral(*path) + " " + format.copyOptions);
}

// The key-paired case: the right file lost every thousandth row (0.1%), gained as many new
// ones at its start, and changed 1% of the amounts, so pairing by position would misalign
// nearly every row. The baseline is one plain FULL OUTER JOIN on the key with the same
// per-column comparison, grouped into the same four counts.
void runKeyed(const DuckDbBinding& binding, const Options& options, const Format& format) {
  const std::string rows = std::to_string(options.rows);
  const std::string left = (options.folder / ("keyed_left_" + rows + "." + format.name)).string();
  const std::string right = (options.folder / ("keyed_right_" + rows + "." + format.name)).string();
  const std::string select = baseRows(rows);
  writePair(binding, format, left, select, right,
            "SELECT id + " + rows + " AS id, category, amount, day, note FROM (" + select + ") WHERE id % 1000 = 5 "
            "UNION ALL SELECT id, category, CASE WHEN id % 100 = 37 THEN amount + 1 ELSE amount END AS amount, day, note "
            "FROM (" + select + ") WHERE id % 1000 <> 3");

  std::vector<double> openTimes, compareTimes, checkedCompareTimes, baselineTimes, proposalTimes;
  std::map<std::string, std::vector<double>> pageTimes;  // by filter and offset
  Json summary;
  Json proposal;
  for (int attempt = 0; attempt < options.repeat; ++attempt) {
    {
      const DuckDbDatabase plain = plainDatabase(binding, options);
      std::string condition;
      for (const char* column : {"category", "amount", "day", "note"}) {
        if (!condition.empty()) condition += " OR ";
        condition += std::string("CAST(l.") + column + " AS VARCHAR) IS DISTINCT FROM CAST(r." + column + " AS VARCHAR)";
      }
      const std::string baseline =
          "SELECT CASE WHEN l.id IS NULL THEN 'rightOnly' WHEN r.id IS NULL THEN 'leftOnly' WHEN (" + condition +
          ") THEN 'changed' ELSE 'same' END AS status, COUNT(*) FROM " + format.reader + "(" + zt::text::quoteLiteral(left) +
          ") l FULL OUTER JOIN " + format.reader + "(" + zt::text::quoteLiteral(right) + ") r ON l.id = r.id GROUP BY 1";
      baselineTimes.push_back(millisecondsOf([&] { run(binding, plain, baseline); }));
    }
    ColumnarEngine engine;
    engine.limitThreads(options.threads);
    Json opened;
    openTimes.push_back(millisecondsOf([&] { opened = engine.open(left, right); }));
    if (opened["kind"] != "ok") fail(opened.dump());
    proposalTimes.push_back(millisecondsOf([&] { proposal = engine.structure("data", "data")["keyProposal"]; }));
    zt::TableCompareOptions byKey;
    byKey.keyColumns = std::vector<std::string>{"id"};
    compareTimes.push_back(millisecondsOf([&] { summary = engine.compareTable("data", "data", byKey); }));
    if (summary.contains("error")) fail(summary.dump());
    const std::int64_t total = summary["totalRows"];
    const std::int64_t differences =
        summary["counts"]["changed"].get<std::int64_t>() + summary["counts"]["leftOnly"].get<std::int64_t>() +
        summary["counts"]["rightOnly"].get<std::int64_t>();
    const std::int64_t changed = summary["counts"]["changed"];
    const std::int64_t same = summary["counts"]["same"];
    // Pages at the start, the middle and the end, of all rows, of the differences only, and
    // of the changed and the equal rows alone.
    for (const auto& [offset, filter] : std::vector<std::pair<std::int64_t, std::string>>{
             {0, "all"}, {total / 2, "all"}, {total - 200, "all"}, {differences / 2, "diffOnly"},
             {differences - 200, "diffOnly"}, {changed - 200, "changed"}, {same / 2, "same"}, {same - 200, "same"}}) {
      Json page;
      pageTimes[filter + " at " + std::to_string(offset)].push_back(
          millisecondsOf([&] { page = engine.page(offset, 200, filter); }));
      if (page.contains("error") || page["rows"].size() != 200) fail(page.dump().substr(0, 400));
    }

    // A key named without asking for the proposal first (as the command line does) is
    // checked for uniqueness on both sides within the compare.
    ColumnarEngine unproven;
    unproven.limitThreads(options.threads);
    if (unproven.open(left, right)["kind"] != "ok") fail("second open");
    Json checked;
    checkedCompareTimes.push_back(millisecondsOf([&] { checked = unproven.compareTable("data", "data", byKey); }));
    if (checked["counts"] != summary["counts"]) fail(checked.dump().substr(0, 400));
  }
  const double baseline = median(baselineTimes);
  const double compare = median(compareTimes);
  const double checkedCompare = median(checkedCompareTimes);
  std::string slowestPage;
  double slowestPageTime = 0;
  for (const auto& [name, times] : pageTimes)
    if (median(times) >= slowestPageTime) {
      slowestPageTime = median(times);
      slowestPage = name;
    }
  std::printf("%-8s by key: baseline join %8.0f ms | db.open %8.0f ms | table.compare %8.0f ms (%.2fx, target <= 1.5x)"
              " | without the proposal first %8.0f ms (%.2fx)\n",
              format.name.c_str(), baseline, median(openTimes), compare, compare / baseline, checkedCompare,
              checkedCompare / baseline);
  std::printf("%-8s by key: slowest page %.1f ms (median), %s (target < 100 ms) | key proposal %.0f ms (target < 2000 ms): %s\n",
              format.name.c_str(), slowestPageTime, slowestPage.c_str(),
              median(proposalTimes), proposal.dump().c_str());
  std::printf("%-8s by key: counts %s\n", format.name.c_str(), summary["counts"].dump().c_str());
}

int runBenchmark(int argc, char** argv) {
  const Options options = parse(argc, argv);
  // Each figure shows as soon as it is measured, also when the output goes to a file.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  DuckDbBinding& binding = processDuckDbBinding();
  if (!binding.ensureLoaded()) fail(binding.lastError());
  std::filesystem::create_directories(options.folder);
  const std::string rows = std::to_string(options.rows);
  std::cout << "columnar bench: " << rows << " rows, 1% changed, median of " << options.repeat << ", "
            << (options.threads > 0 ? std::to_string(options.threads) : std::string("all")) << " DuckDB threads, files in "
            << options.folder.string() << "\n";

  const std::vector<Format> formats = {{"parquet", "(FORMAT parquet)", "read_parquet"},
                                       {"csv", "(HEADER)", "read_csv_auto"}};
  for (const Format& format : formats) {
    if (options.keyedOnly) {
      runKeyed(binding, options, format);
      continue;
    }
    const std::string left = (options.folder / ("left_" + rows + "." + format.name)).string();
    const std::string right = (options.folder / ("right_" + rows + "." + format.name)).string();
    const std::string select = baseRows(rows);
    writePair(binding, format, left, select, right,
              "SELECT id, category, CASE WHEN id % 100 = 37 THEN amount + 1 ELSE amount END AS amount, day, note "
              "FROM (" + select + ")");

    std::vector<double> openTimes, compareTimes, baselineTimes, firstPageTimes, lastPageTimes, lastDiffPageTimes;
    Json summary;
    for (int attempt = 0; attempt < options.repeat; ++attempt) {
      // The baseline: both sources read, numbered and joined in one statement of a fresh
      // database, with the same per-column text comparison the engine uses.
      {
        const DuckDbDatabase plain = plainDatabase(binding, options);
        std::string condition;
        for (const char* column : {"id", "category", "amount", "day", "note"}) {
          if (!condition.empty()) condition += " OR ";
          condition += std::string("CAST(l.") + column + " AS VARCHAR) IS DISTINCT FROM CAST(r." + column + " AS VARCHAR)";
        }
        const std::string baseline =
            "WITH l AS (SELECT row_number() OVER () AS rn, * FROM " + format.reader + "(" + zt::text::quoteLiteral(left) +
            ")), r AS (SELECT row_number() OVER () AS rn, * FROM " + format.reader + "(" + zt::text::quoteLiteral(right) +
            ")) SELECT CASE WHEN l.rn IS NULL THEN 'rightOnly' WHEN r.rn IS NULL THEN 'leftOnly' WHEN (" + condition +
            ") THEN 'changed' ELSE 'same' END AS status, COUNT(*) FROM l FULL OUTER JOIN r ON l.rn = r.rn GROUP BY 1";
        baselineTimes.push_back(millisecondsOf([&] { run(binding, plain, baseline); }));
      }
      ColumnarEngine engine;
      engine.limitThreads(options.threads);
      Json opened;
      openTimes.push_back(millisecondsOf([&] { opened = engine.open(left, right); }));
      if (opened["kind"] != "ok") fail(opened.dump());
      compareTimes.push_back(millisecondsOf([&] { summary = engine.compareTable("data", "data"); }));
      if (summary.contains("error")) fail(summary.dump());
      const std::int64_t total = summary["totalRows"];
      const std::int64_t changed = summary["counts"]["changed"];
      Json page;
      firstPageTimes.push_back(millisecondsOf([&] { page = engine.page(0, 200, "all"); }));
      lastPageTimes.push_back(millisecondsOf([&] { page = engine.page(total - 200, 200, "all"); }));
      lastDiffPageTimes.push_back(millisecondsOf([&] { page = engine.page(changed - 200, 200, "diffOnly"); }));
      if (page.contains("error") || page["rows"].size() != 200) fail(page.dump().substr(0, 400));
    }

    const double baseline = median(baselineTimes);
    const double compare = median(compareTimes);
    std::printf("%-8s baseline join %8.0f ms | db.open %8.0f ms (%.2fx) | table.compare %8.0f ms (%.2fx, target <= 1.5x)\n",
                format.name.c_str(), baseline, median(openTimes), median(openTimes) / baseline, compare,
                compare / baseline);
    std::printf("%-8s table.page offset 0: %.1f ms | near the end: %.1f ms | diffOnly near the end: %.1f ms "
                "(target < 100 ms)\n",
                format.name.c_str(), median(firstPageTimes), median(lastPageTimes), median(lastDiffPageTimes));
    std::printf("%-8s counts %s\n", format.name.c_str(), summary["counts"].dump().c_str());
    runKeyed(binding, options, format);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return runBenchmark(argc, argv); }
