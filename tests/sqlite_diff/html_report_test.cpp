// db.exportReport: what a person reads in the page for a small pair (words, dates, counts,
// the changed columns, keys, indexes and triggers), escaping, and the failures (including
// a write that fails part-way, which must not pass for a written report).
#include <gtest/gtest.h>

#include <regex>

#include "sqlite_diff/html_report.h"
#include "sqlite_diff/sqlite_engine.h"
#include "tests/sqlite_diff/migration_fixture.h"
#include "text/html_escape.h"

namespace zt::sqlite {
namespace {

using testing::ScratchFolder;
using testing::makeDatabase;

// The page as a person reads it: its text without the markup.
std::string visibleText(const std::string& page) {
  std::string text;
  bool inTag = false;
  // Starting at the body tag keeps the head, with its title and styles, out of the text. A page
  // without that tag is read from index 0.
  std::size_t body = page.find("<body>");
  for (std::size_t index = body == std::string::npos ? 0 : body; index < page.size(); ++index) {
    char character = page[index];
    if (character == '<') inTag = true;
    // The order of these tests drops both brackets: the opening one sets the flag before this
    // line, the closing one clears it after. Each tag leaves one space, so two neighbouring cells
    // holding a and b read as " a  b " and their words do not run together. Entities stay
    // undecoded.
    if (!inTag) text += character;
    if (character == '>') {
      inTag = false;
      text += ' ';
    }
  }
  return text;
}

// The part of `page` from `start` up to the next `end` (or the end of the page).
std::string partFrom(const std::string& page, const std::string& start, const std::string& end) {
  std::size_t from = page.find(start);
  if (from == std::string::npos) return {};
  // The search for the end starts behind the start text, because section() passes a start that
  // itself contains the end marker. Searching from `from` would match at once and give an empty
  // part.
  std::size_t to = page.find(end, from + start.size());
  return page.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// Each test gets a fresh pair of databases, opened, exported and read back into `page` before its
// body runs. A failed ASSERT in SetUp keeps the body from running on a missing page. The leading
// :: is needed, since plain `testing` means zt::sqlite::testing in this namespace.
class HtmlReportPage : public ::testing::Test {
 protected:
  void SetUp() override {
    // The & and < in the file name make the path itself a test of escaping.
    left = folder.path("l&<.db");
    right = folder.path("r.db");
    // The text stops at the limit, which each side appends. The recursion adds x + 1 while x is
    // below it, so "1234)" yields the ids 1 to 1234 and "1240)" yields 1 to 1240.
    const std::string counted =
        "CREATE TABLE counted(id INTEGER PRIMARY KEY);"
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < ";
    // Eight names pair up across the sides (Users with users by case only), "a&b<c>" is only here
    // and extra only on the right. That makes the 10 items the tests count: 1 same, 7 changed, 2
    // on one side. A table added here changes those numbers.
    makeDatabase(left, "CREATE TABLE same(x); INSERT INTO same VALUES(1);"
                       "CREATE TABLE \"a&b<c>\"(x);"
                       "CREATE TABLE data(id INTEGER PRIMARY KEY, v); INSERT INTO data VALUES(1,'a');"
                       "CREATE TABLE grown(id INTEGER PRIMARY KEY);"
                       "CREATE TABLE Users(id INTEGER, name TEXT);"
                       "CREATE TABLE audited(id INTEGER PRIMARY KEY, v);"
                       "CREATE TABLE indexed(id INTEGER PRIMARY KEY, v, w); CREATE INDEX indexed_v ON indexed(v);"
                       "CREATE VIEW recent AS SELECT id FROM data;" +
                           counted + "1234) INSERT INTO counted SELECT x FROM n;");
    makeDatabase(right, "CREATE TABLE same(x); INSERT INTO same VALUES(1);"
                        "CREATE TABLE data(id INTEGER PRIMARY KEY, v); INSERT INTO data VALUES(1,'b');"
                        "CREATE TABLE grown(id INTEGER PRIMARY KEY, added VARCHAR(10) NOT NULL DEFAULT 'x');"
                        "CREATE TABLE users(id INTEGER, name INT);"
                        "CREATE TABLE extra(x); INSERT INTO extra VALUES(1),(2);"
                        "CREATE TABLE audited(id INTEGER PRIMARY KEY, v);"
                        "CREATE TRIGGER audited_log AFTER UPDATE ON audited BEGIN SELECT 1; END;"
                        "CREATE TABLE indexed(id INTEGER PRIMARY KEY, v, w); CREATE INDEX indexed_v ON indexed(w);"
                        "CREATE VIEW recent AS SELECT id FROM data WHERE id > 0;" +
                            counted + "1240) INSERT INTO counted SELECT x FROM n;");
    ASSERT_EQ(engine.open(left, right).value("kind", ""), "ok");
    // This makes a table comparison active before the export, so that SumsUpInWords can see the
    // export end it.
    ASSERT_TRUE(engine.compareTable("data", "data", {}).contains("leftTable"));
    output = folder.path("report.html");
    result = engine.exportReport(output);
    page = testing::readBytes(output);
  }

  // The overview's row for a pair, and the structure section of one.
  std::string overviewRow(const std::string& name) const { return partFrom(page, "<tr><td>" + name + "</td>", "</tr>"); }
  // The last section has no following heading, so partFrom runs to the end of the page and the
  // closing part is cut off here. A name without a section gives "", which StructureSections
  // relies on for unchanged pairs.
  std::string section(const std::string& name) const {
    std::string part = partFrom(page, "<h3>" + name + "</h3>", "<h3>");
    return part.empty() ? part : part.substr(0, part.find("</body>"));
  }

  // Members are destroyed in reverse order, so the engine goes before the folder that holds its
  // databases.
  ScratchFolder folder;
  std::string left, right, output, page;
  SqliteEngine engine;
  Json result;
};

TEST_F(HtmlReportPage, SumsUpInWords) {
  // "different" counts the changed pairs alone: the two items that exist on one side are in
  // "tables" but not in the 7.
  EXPECT_EQ(result, (Json{{"ok", true}, {"tables", 10}, {"different", 7}, {"outputPath", output}}));
  const std::string text = visibleText(page);
  // Statuses are words, never the protocol's; the time is a date a person reads.
  for (const char* raw : {"leftOnly", "rightOnly", "different", "Total Tables/Views"})
    EXPECT_EQ(text.find(raw), std::string::npos) << raw;
  // The \s+ allows for markup between the word and the date, since visibleText turns each tag into
  // a space.
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(Written\s+\d{4}-\d{2}-\d{2} at \d{2}:\d{2} \(UTC[+-]\d{4}\))")))
      << text;
  EXPECT_FALSE(std::regex_search(text, std::regex(R"(\d{8}_\d{6})")));
  // The expected path comes from htmlEscape, so this checks that the page escapes it, not which
  // entities are used. The local variable `text` does not hide the namespace: a name before :: is
  // looked up among namespaces and types only.
  EXPECT_NE(page.find(text::htmlEscape(left)), std::string::npos);
  // The leading > ties each number to the start of its element, so ">1" followed by the closing
  // tag cannot match the end of 11.
  for (const char* card : {">10</div><div class=\"l\">tables and views", ">1</div><div class=\"l\">same",
                           ">7</div><div class=\"l\">changed", ">1</div><div class=\"l\">only in the left",
                           ">1</div><div class=\"l\">only in the right"})
    EXPECT_NE(page.find(card), std::string::npos) << card;
  // No pair here is unreadable, so there is no card for that.
  EXPECT_EQ(page.find("cannot be compared"), std::string::npos);
  // The report reopened the pair: the comparison made before it is gone.
  EXPECT_EQ(engine.page(0, 10, "all"), Json::parse(R"({"error":"No active table comparison."})"));
}

TEST_F(HtmlReportPage, OverviewRows) {
  // The em dash in UTF-8, which stands in the page where a side has no value.
  const std::string dash = "\xE2\x80\x94";
  struct Case {
    std::string name;
    std::vector<std::string> cells;
  };
  // Names are written as they stand in the markup, escaped and with a double arrow between
  // spellings that differ, because overviewRow searches the raw page. For counted, 1240 - 1234
  // gives the (+6).
  const std::vector<Case> cases = {
      {"a&amp;b&lt;c&gt;", {"table", "Only in the left", "<td class=\"num\">0</td><td class=\"num\">" + dash}},
      {"extra", {"Only in the right", "<td class=\"num\">" + dash + "</td><td class=\"num\">2</td>"}},
      {"data", {"Changed", "<td>Rows</td>", ">1</td><td class=\"num\">1</td>"}},
      {"grown", {"Changed", "<td>Structure</td>"}},
      {"same", {"= Same", "<td>" + dash + "</td>"}},
      {"Users \xE2\x86\x94 users", {"Changed", "<td>Structure</td>"}},
      {"counted", {"Rows", ">1,234</td><td class=\"num\">1,240 <span class=\"muted\">(+6)</span>"}},
      {"recent", {"view", "Structure"}},
  };
  for (const Case& test : cases) {
    std::string row = overviewRow(test.name);
    ASSERT_FALSE(row.empty()) << test.name;
    for (const std::string& cell : test.cells) EXPECT_NE(row.find(cell), std::string::npos) << test.name << ": " << cell << "\n" << row;
  }
}

TEST_F(HtmlReportPage, StructureSections) {
  struct Case {
    std::string name;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  // In grown the left cell is a dash because only the right side has the column, and its unchanged
  // id must not be listed.
  const std::vector<Case> cases = {
      {"grown",
       {"<td>added</td>", "Only in the right", "<td>\xE2\x80\x94</td><td>VARCHAR(10) NOT NULL DEFAULT &#39;x&#39;</td>",
        "Table definition"},
       {"<td>id</td>"}},
      {"Users \xE2\x86\x94 users", {"<td>name</td>", "Changed</span> type</td>", "<td>TEXT</td><td>INT</td>"}, {}},
      // Only a trigger or an index changed: it is listed, and no empty column table.
      {"audited",
       {"Trigger audited_log", "Only in the right", "CREATE TRIGGER audited_log AFTER UPDATE ON audited"},
       {"<h4>Columns"}},
      {"indexed", {"Index indexed_v", "ON indexed(v)", "ON indexed(w)"}, {"<h4>Columns"}},
      {"recent", {"View definition", "WHERE id &gt; 0"}, {"<h4>Columns"}},
  };
  for (const Case& test : cases) {
    std::string part = section(test.name);
    // This must come first: on an empty part every check for absent text would pass.
    ASSERT_FALSE(part.empty()) << test.name << "\n" << page;
    for (const std::string& text : test.present) EXPECT_NE(part.find(text), std::string::npos) << test.name << ": " << text << "\n" << part;
    for (const std::string& text : test.absent) EXPECT_EQ(part.find(text), std::string::npos) << test.name << ": " << text << "\n" << part;
  }
  // Pairs whose structure is the same have no section.
  for (const char* name : {"data", "same", "counted", "extra"}) EXPECT_EQ(section(name), "") << name;
}

TEST(HtmlReport, IdenticalDatabasesSaySo) {
  ScratchFolder folder;
  makeDatabase(folder.path("l.db"), "CREATE TABLE t(x); INSERT INTO t VALUES(1);");
  makeDatabase(folder.path("r.db"), "CREATE TABLE t(x); INSERT INTO t VALUES(1);");
  SqliteEngine engine;
  ASSERT_EQ(engine.open(folder.path("l.db"), folder.path("r.db")).value("kind", ""), "ok");
  // The default of -1 makes an error reply, which has no "different", fail instead of passing for
  // 0.
  ASSERT_EQ(engine.exportReport(folder.path("out.html")).value("different", -1), 0);
  std::string page = testing::readBytes(folder.path("out.html"));
  EXPECT_NE(page.find("hold the same tables and views with the same rows"), std::string::npos);
  EXPECT_EQ(page.find("Structure changes"), std::string::npos);
}

TEST(HtmlReport, Failures) {
  SqliteEngine closed;
  EXPECT_EQ(closed.exportReport("/tmp/x.html"), Json::parse(R"({"error":"No databases currently opened."})"));
  ScratchFolder folder;
  makeDatabase(folder.path("l.db"), "CREATE TABLE t(x);");
  makeDatabase(folder.path("r.db"), "CREATE TABLE t(x);");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "outputPath is required."},
      {"/nonexistent-folder/r.html",
       "Cannot open report file for writing: /nonexistent-folder/r.html: No such file or directory"},
      // Only a regular file is written, so a device or a pipe can never block or swallow it.
      {"/dev/full", "Cannot open report file for writing: /dev/full: not a regular file"},
  };
  for (const auto& [path, message] : cases) {
    // A new engine for each path keeps a case from depending on the state the previous failure
    // left.
    SqliteEngine engine;
    ASSERT_EQ(engine.open(folder.path("l.db"), folder.path("r.db")).value("kind", ""), "ok");
    EXPECT_EQ(engine.exportReport(path), Json({{"error", message}})) << path;
  }
  // A file that disappeared since db.open: the reopen fails and the session is closed.
  SqliteEngine engine;
  ASSERT_EQ(engine.open(folder.path("l.db"), folder.path("r.db")).value("kind", ""), "ok");
  // On POSIX a handle already open on the removed file would go on working, so the expected error
  // needs the export to go back to the path.
  std::filesystem::remove(folder.path("r.db"));
  EXPECT_EQ(engine.exportReport(folder.path("out.html")),
            Json::parse(R"({"error":"Failed to build database overview for report."})"));
  // The failed export must leave no page content at the output path.
  EXPECT_EQ(testing::readBytes(folder.path("out.html")), "");
}

}  // namespace
}  // namespace zt::sqlite
