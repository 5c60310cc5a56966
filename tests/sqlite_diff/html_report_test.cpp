// db.exportReport: the whole page for a small pair, escaping, and the failures (including
// a write that fails part-way, which must not pass for a written report).
#include <gtest/gtest.h>

#include "sqlite_diff/html_report.h"
#include "sqlite_diff/sqlite_engine.h"
#include "tests/sqlite_diff/migration_fixture.h"

namespace zt::sqlite {
namespace {

using testing::ScratchFolder;
using testing::makeDatabase;

TEST(HtmlReport, EscapesMarkupCharacters) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", "plain"},
      {"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e&#39;f"},
      {"", ""},
      {"\xE2\x80\x94 &amp;", "\xE2\x80\x94 &amp;amp;"},
  };
  for (const auto& [text, escaped] : cases) EXPECT_EQ(htmlEscape(text), escaped);
}

TEST(HtmlReport, WholePage) {
  ScratchFolder folder;
  std::string left = folder.path("l&<.db");
  std::string right = folder.path("r.db");
  makeDatabase(left, "CREATE TABLE same(x); INSERT INTO same VALUES(1);"
                     "CREATE TABLE \"a&b<c>\"(x);"
                     "CREATE TABLE data(id INTEGER PRIMARY KEY, v); INSERT INTO data VALUES(1,'a');"
                     "CREATE TABLE grown(id INTEGER PRIMARY KEY);"
                     "CREATE TABLE Users(id INTEGER, name TEXT);");
  makeDatabase(right, "CREATE TABLE same(x); INSERT INTO same VALUES(1);"
                      "CREATE TABLE data(id INTEGER PRIMARY KEY, v); INSERT INTO data VALUES(1,'b');"
                      "CREATE TABLE grown(id INTEGER PRIMARY KEY, added VARCHAR(10));"
                      "CREATE TABLE users(id INTEGER, name INT);"
                      "CREATE TABLE extra(x); INSERT INTO extra VALUES(1),(2);");
  SqliteEngine engine;
  ASSERT_EQ(engine.open(left, right).value("kind", ""), "ok");
  ASSERT_TRUE(engine.compareTable("data", "data", {}).contains("leftTable"));
  std::string output = folder.path("report.html");
  Json result = engine.exportReport(output);
  EXPECT_EQ(result, Json::parse(R"({"ok":true,"tables":6,"different":3,"outputPath":")" + output + "\"}"));
  std::string page = testing::readBytes(output);
  // The time stamp is the one variable part: "%Y%m%d_%H%M%S", 15 characters.
  const std::string generated = "<strong>Generated:</strong> ";
  std::size_t stamp = page.find(generated);
  ASSERT_NE(stamp, std::string::npos);
  stamp += generated.size();
  ASSERT_LT(stamp + 15, page.size());
  EXPECT_EQ(page[stamp + 8], '_');
  EXPECT_EQ(page.compare(stamp + 15, 6, "</div>"), 0);
  page.replace(stamp, 15, "TIME");
  const std::string dash = "\xE2\x80\x94";
  std::string expected =
      "<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>Zentrel SQLite Diff Report</title>\n<style>\n"
      "body{font-family:Segoe UI,system-ui,sans-serif;margin:28px;color:#1f2937;background:#f9fafb;line-height:1.5}\n"
      "h1{margin:0 0 8px;font-size:22px}h2{margin:24px 0 8px;font-size:17px}\n"
      ".meta{font-size:13px;color:#4b5563;margin-bottom:16px}\n"
      ".cards{display:flex;gap:12px;flex-wrap:wrap;margin-bottom:18px}\n"
      ".card{background:#fff;border:1px solid #e5e7eb;border-radius:8px;padding:10px 16px;min-width:110px}\n"
      ".card .n{font-size:20px;font-weight:700}.card .l{font-size:12px;color:#6b7280}\n"
      "table{width:100%;border-collapse:collapse;background:#fff;border:1px solid #e5e7eb;font-size:13px;"
      "margin-bottom:16px}\n"
      "th,td{padding:7px 10px;border-bottom:1px solid #e5e7eb;text-align:left;vertical-align:top}\n"
      "th{background:#f3f4f6;font-weight:600}\n"
      ".st-same{color:#059669}.st-different{color:#dc2626;font-weight:600}.st-leftOnly,.st-rightOnly{color:#2563eb;"
      "font-weight:600}\n"
      "pre{background:#f3f4f6;padding:8px;border-radius:6px;font-size:12px;overflow:auto;margin:4px 0}\n"
      "</style>\n</head>\n<body>\n<h1>Zentrel SQLite Diff Report</h1>\n"
      "<div class=\"meta\"><div><strong>Left:</strong> " + folder.path("l&amp;&lt;.db") +
      "</div><div><strong>Right:</strong> " + right +
      "</div><div><strong>Generated:</strong> TIME</div></div>\n"
      "<div class=\"cards\">"
      "<div class=\"card\"><div class=\"n\">6</div><div class=\"l\">Total Tables/Views</div></div>"
      "<div class=\"card\"><div class=\"n st-same\">1</div><div class=\"l\">Same</div></div>"
      "<div class=\"card\"><div class=\"n st-different\">3</div><div class=\"l\">Different</div></div>"
      "<div class=\"card\"><div class=\"n st-leftOnly\">1</div><div class=\"l\">Left Only</div></div>"
      "<div class=\"card\"><div class=\"n st-rightOnly\">1</div><div class=\"l\">Right Only</div></div>"
      "</div>\n"
      "<h2>Overview</h2>\n<table><thead><tr><th>Left</th><th>Left Rows</th><th>Status</th><th>Structure</th>"
      "<th>Data</th><th>Right</th><th>Right Rows</th></tr></thead><tbody>\n"
      "<tr><td>a&amp;b&lt;c&gt;</td><td>0</td><td class=\"st-leftOnly\">leftOnly</td><td>" + dash + "</td><td>" +
      dash + "</td><td></td><td>" + dash + "</td></tr>\n"
      "<tr><td>data</td><td>1</td><td class=\"st-different\">different</td><td>" + dash +
      "</td><td>Changed</td><td>data</td><td>1</td></tr>\n"
      "<tr><td></td><td>" + dash + "</td><td class=\"st-rightOnly\">rightOnly</td><td>" + dash + "</td><td>" + dash +
      "</td><td>extra</td><td>2</td></tr>\n"
      "<tr><td>grown</td><td>0</td><td class=\"st-different\">different</td><td>Changed</td><td>" + dash +
      "</td><td>grown</td><td>0</td></tr>\n"
      "<tr><td>same</td><td>1</td><td class=\"st-same\">same</td><td>" + dash + "</td><td>" + dash +
      "</td><td>same</td><td>1</td></tr>\n"
      "<tr><td>Users</td><td>0</td><td class=\"st-different\">different</td><td>Changed</td><td>" + dash +
      "</td><td>users</td><td>0</td></tr>\n"
      "</tbody></table>\n"
      "<h2>Schema Diff: grown</h2>\n<table><thead><tr><th>Column</th><th>Status</th><th>Left Type</th>"
      "<th>Right Type</th></tr></thead><tbody>\n"
      "<tr><td>added</td><td class=\"st-rightOnly\">rightOnly</td><td>" + dash +
      "</td><td>VARCHAR(10)</td></tr>\n</tbody></table>\n"
      "<h2>Schema Diff: Users &harr; users</h2>\n<table><thead><tr><th>Column</th><th>Status</th><th>Left Type</th>"
      "<th>Right Type</th></tr></thead><tbody>\n"
      "<tr><td>name</td><td class=\"st-different\">different</td><td>TEXT</td><td>INT</td></tr>\n"
      "</tbody></table>\n"
      "</body>\n</html>\n";
  EXPECT_EQ(page, expected);
  // The report reopened the pair: the comparison made before it is gone.
  EXPECT_EQ(engine.page(0, 10, "all"), Json::parse(R"({"error":"No active table comparison."})"));
}

TEST(HtmlReport, Failures) {
  SqliteEngine closed;
  EXPECT_EQ(closed.exportReport("/tmp/x.html"), Json::parse(R"({"error":"No databases currently opened."})"));
  ScratchFolder folder;
  makeDatabase(folder.path("l.db"), "CREATE TABLE t(x);");
  makeDatabase(folder.path("r.db"), "CREATE TABLE t(x);");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "outputPath is required."},
      {"/nonexistent-folder/r.html", "Cannot open report file for writing: /nonexistent-folder/r.html"},
      {"/dev/full", "Cannot write report file /dev/full: No space left on device"},
  };
  for (const auto& [path, message] : cases) {
    SqliteEngine engine;
    ASSERT_EQ(engine.open(folder.path("l.db"), folder.path("r.db")).value("kind", ""), "ok");
    EXPECT_EQ(engine.exportReport(path), Json({{"error", message}})) << path;
  }
  // A file that disappeared since db.open: the reopen fails and the session is closed.
  SqliteEngine engine;
  ASSERT_EQ(engine.open(folder.path("l.db"), folder.path("r.db")).value("kind", ""), "ok");
  std::filesystem::remove(folder.path("r.db"));
  EXPECT_EQ(engine.exportReport(folder.path("out.html")),
            Json::parse(R"({"error":"Failed to build database overview for report."})"));
  EXPECT_EQ(testing::readBytes(folder.path("out.html")), "");
}

}  // namespace
}  // namespace zt::sqlite
