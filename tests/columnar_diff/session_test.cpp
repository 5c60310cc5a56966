/*
 * Opens pairs of CSV, Parquet and DuckDB files and checks the JSON that openColumnar returns:
 * formats and items with their status on success, a code and a message on failure. Most tests
 * write their files into a temporary folder, then open them through a session, whose table lists
 * some tests read directly. One session may be opened more than once; a failed open has to leave
 * it closed and empty. Later tests cover unusual paths and names, column details and the kind that
 * a path's extension gives.
 */
#include "columnar_diff/columnar_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "columnar_diff/columnar_engine.h"
#include "columnar_fixture.h"
#include "tests/support/test_system.h"

namespace zt::columnar {
namespace {

using testing::FixtureWriter;
using testing::TempFolder;

// One side of a case: a file made in the temporary folder.
struct FixtureFile {
  std::string name;
  std::string how;   // "csv" or "parquet" (text is a SELECT), "duckdb" (statements), "text", "folder", "none"
  std::string text;
};

// Returns the path whatever happens, and writes nothing for "none". A case can thus name a missing
// file, or a file that the other side has already made.
std::string make(FixtureWriter& writer, const TempFolder& folder, const FixtureFile& file) {
  const std::string path = folder.file(file.name);
  if (file.how == "csv") writer.csv(path, file.text);
  if (file.how == "parquet") writer.parquet(path, file.text);
  if (file.how == "duckdb") writer.database(path, file.text);
  if (file.how == "text") folder.write(file.name, file.text);
  if (file.how == "folder") std::filesystem::create_directories(path);
  return path;
}

// Gives the exact object expected for one item. Flags such as structure, data and nameCaseDiffers
// go in through extra and are otherwise absent, so an item that reports one it should not have
// fails the comparison.
Json item(const std::string& kind, const Json& left, const Json& right, const std::string& status, const Json& records,
          const Json& extra = Json::object()) {
  Json result = {{"kind", kind}, {"left", left}, {"right", right}, {"status", status}, {"records", records}};
  result.update(extra);
  return result;
}

struct OpenCase {
  std::string name;
  FixtureFile left;
  FixtureFile right;
  Json formats;
  Json items;
};

// The ids are INTEGER here, while DuckDB reads whole numbers from a CSV file as BIGINT, so a CSV
// and a Parquet file made from this text differ in structure unless the id is cast. The NULL label
// checks that a missing value compares equal across formats.
const std::string kThreeRows = "SELECT * FROM (VALUES (1, 'a'), (2, 'b'), (3, NULL)) t(id, label)";

TEST(ColumnarOpen, InspectsPairsAndProbesBothSides) {
  // In an item, structure tells of differing columns or types and data of differing values or row
  // counts. A column on one side only is a structure difference, and a data difference too once it
  // holds a value: with NULL in all 4 rows data stays false, with a 1 in the last row it is true.
  // Paired items come first, then left-only, then right-only ones, and the records of a missing
  // side are null. The view recent differs only because the table under it does.
  const std::vector<OpenCase> cases = {
      {"two equal CSV files", {"l.csv", "csv", kThreeRows}, {"r.csv", "csv", kThreeRows},
       {{"left", "csv"}, {"right", "csv"}}, {item("table", "data", "data", "same", {3, 3})}},
      {"TSV counts as CSV", {"l.tsv", "text", "id\tlabel\n1\ta\n"}, {"r.CSV", "text", "id,label\n1,a\n"},
       {{"left", "csv"}, {"right", "csv"}}, {item("table", "data", "data", "same", {1, 1})}},
      {"CSV against Parquet with equal types and values",
       {"l.csv", "csv", kThreeRows},
       {"r.parquet", "parquet", "SELECT id::BIGINT AS id, label FROM (" + kThreeRows + ")"},
       {{"left", "csv"}, {"right", "parquet"}}, {item("table", "data", "data", "same", {3, 3})}},
      {"CSV against Parquet with another integer type",
       {"l.csv", "csv", kThreeRows}, {"r.pq", "parquet", kThreeRows},
       {{"left", "csv"}, {"right", "parquet"}},
       {item("table", "data", "data", "different", {3, 3}, {{"structure", true}, {"data", false}})}},
      {"a changed value",
       {"l.csv", "csv", kThreeRows}, {"r.csv", "csv", "SELECT * FROM (VALUES (1, 'a'), (2, 'B'), (3, NULL)) t(id, label)"},
       {{"left", "csv"}, {"right", "csv"}},
       {item("table", "data", "data", "different", {3, 3}, {{"structure", false}, {"data", true}})}},
      {"row counts 10 and 11",
       {"l.parquet", "parquet", "SELECT range AS n FROM range(10)"},
       {"r.parquet", "parquet", "SELECT range AS n FROM range(11)"},
       {{"left", "parquet"}, {"right", "parquet"}},
       {item("table", "data", "data", "different", {10, 11}, {{"structure", false}, {"data", true}})}},
      {"empty tables with other columns",
       {"l.duckdb", "duckdb", "CREATE TABLE t (a INTEGER)"}, {"r.duckdb", "duckdb", "CREATE TABLE t (b INTEGER)"},
       {{"left", "duckdb"}, {"right", "duckdb"}},
       {item("table", "t", "t", "different", {0, 0}, {{"structure", true}, {"data", false}})}},
      {"a left-only column holding only NULL",
       {"l.duckdb", "duckdb", "CREATE TABLE t AS SELECT range AS a, NULL::INTEGER AS extra FROM range(4)"},
       {"r.duckdb", "duckdb", "CREATE TABLE t AS SELECT range AS a FROM range(4)"},
       {{"left", "duckdb"}, {"right", "duckdb"}},
       {item("table", "t", "t", "different", {4, 4}, {{"structure", true}, {"data", false}})}},
      {"a right-only column holding a value",
       {"l.duckdb", "duckdb", "CREATE TABLE t AS SELECT range AS a FROM range(4)"},
       {"r.duckdb", "duckdb", "CREATE TABLE t AS SELECT range AS a, CASE WHEN range = 3 THEN 1 END AS extra FROM range(4)"},
       {{"left", "duckdb"}, {"right", "duckdb"}},
       {item("table", "t", "t", "different", {4, 4}, {{"structure", true}, {"data", true}})}},
      {"DuckDB file against Parquet: data pairs, the rest is one-sided",
       {"l.ddb", "duckdb", "CREATE TABLE zeta (x INTEGER); CREATE TABLE data AS SELECT 1::INTEGER AS x"},
       {"r.parquet", "parquet", "SELECT 1::INTEGER AS x"},
       {{"left", "duckdb"}, {"right", "parquet"}},
       {item("table", "data", "data", "same", {1, 1}), item("table", "zeta", nullptr, "leftOnly", {0, nullptr})}},
      {"DuckDB table DATA pairs with Parquet data by case",
       {"l.duckdb", "duckdb", "CREATE TABLE \"DATA\" AS SELECT 1::INTEGER AS x"},
       {"r.parquet", "parquet", "SELECT 1::INTEGER AS x"},
       {{"left", "duckdb"}, {"right", "parquet"}},
       {item("table", "DATA", "data", "same", {1, 1}, {{"nameCaseDiffers", true}})}},
      {"DuckDB file without a data table against Parquet",
       {"l.duckdb", "duckdb", "CREATE TABLE items (x INTEGER)"}, {"r.parquet", "parquet", "SELECT 1 AS x"},
       {{"left", "duckdb"}, {"right", "parquet"}},
       {item("table", "items", nullptr, "leftOnly", {0, nullptr}), item("table", nullptr, "data", "rightOnly", {nullptr, 1})}},
      {"schemas, views and pairing order",
       {"l.duckdb", "duckdb",
        "CREATE SCHEMA sales; CREATE TABLE sales.orders AS SELECT 1 AS n; CREATE TABLE orders AS SELECT 2 AS n;"
        "CREATE TABLE Users (n INTEGER); CREATE TABLE gone (n INTEGER);"
        "CREATE VIEW recent AS SELECT * FROM orders"},
       {"r.duckdb", "duckdb",
        "CREATE SCHEMA sales; CREATE TABLE sales.orders AS SELECT 1 AS n; CREATE TABLE orders AS SELECT 3 AS n;"
        "CREATE TABLE users (n INTEGER); CREATE TABLE added (n INTEGER);"
        "CREATE VIEW recent AS SELECT * FROM orders"},
       {{"left", "duckdb"}, {"right", "duckdb"}},
       {item("table", "orders", "orders", "different", {1, 1}, {{"structure", false}, {"data", true}}),
        item("view", "recent", "recent", "different", {1, 1}, {{"structure", false}, {"data", true}}),
        item("table", "sales.orders", "sales.orders", "same", {1, 1}),
        item("table", "Users", "users", "same", {0, 0}, {{"nameCaseDiffers", true}}),
        item("table", "gone", nullptr, "leftOnly", {0, nullptr}),
        item("table", nullptr, "added", "rightOnly", {nullptr, 0})}},
      {"the same DuckDB file on both sides",
       {"same.duckdb", "duckdb", "CREATE TABLE t AS SELECT 1 AS n"}, {"same.duckdb", "none", ""},
       {{"left", "duckdb"}, {"right", "duckdb"}}, {item("table", "t", "t", "same", {1, 1})}},
      {"a DuckDB file with no tables",
       {"l.duckdb", "duckdb", "SELECT 1"}, {"r.duckdb", "duckdb", "CREATE TABLE t (n INTEGER)"},
       {{"left", "duckdb"}, {"right", "duckdb"}}, {item("table", nullptr, "t", "rightOnly", {nullptr, 0})}},
      {"a CSV file with only a header and an empty one",
       {"l.csv", "text", "a,b\n"}, {"r.csv", "text", ""},
       {{"left", "csv"}, {"right", "csv"}},
       {item("table", "data", "data", "different", {0, 0}, {{"structure", true}, {"data", false}})}},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    FixtureWriter writer;
    const std::string left = make(writer, folder, c.left);
    // For the same file on both sides the right fixture writes nothing and only names the file the
    // left one made.
    const std::string right = make(writer, folder, c.right);
    ColumnarSession session(testing::runtimeBinding());
    const Json result = openColumnar(session, left, right);
    ASSERT_EQ(result["kind"], "ok") << result.dump();
    EXPECT_EQ(result["formats"], c.formats);
    EXPECT_EQ(result["crossType"], c.formats["left"] != c.formats["right"]);
    EXPECT_EQ(result["prompts"], Json::array());
    EXPECT_EQ(result["items"], c.items) << result["items"].dump(1);
    // The five members checked above and no others, so a successful result carries no code or
    // message.
    EXPECT_EQ(result.size(), 5u);
  }
}

// Only the start of the message is fixed, as the rest can hold a path or DuckDB's own wording.
// "Left: " or "Right: " tells which file failed.
struct FailureCase {
  std::string name;
  FixtureFile left;
  FixtureFile right;
  std::string code;
  std::string messageStart;
};

TEST(ColumnarOpen, FailuresCloseTheSession) {
  // The bytes FF FE are never valid in UTF-8, which makes the CSV unreadable as text. The SQLite
  // file is a 16-byte header, whose last byte is a NUL and so needs the explicit length, followed
  // by 4080 zero bytes, 4096 in all.
  const std::vector<FailureCase> cases = {
      {"missing left file", {"l.csv", "none", ""}, {"r.csv", "csv", kThreeRows}, "FILE_NOT_FOUND",
       "Left or right file not found."},
      {"missing right file", {"l.csv", "csv", kThreeRows}, {"r.parquet", "none", ""}, "FILE_NOT_FOUND",
       "Left or right file not found."},
      {"malformed CSV on the right", {"l.csv", "csv", kThreeRows}, {"r.csv", "text", "a,b\n1,2\n\xff\xfe,3\n"},
       "INSPECT_FAILED", "Right: "},
      {"truncated Parquet on the left", {"l.parquet", "text", "PAR1\x15\x04"}, {"r.parquet", "parquet", kThreeRows},
       "INSPECT_FAILED", "Left: "},
      {"text file named .duckdb", {"l.duckdb", "text", "hello, not a database\n"}, {"r.duckdb", "duckdb", "SELECT 1"},
       "INSPECT_FAILED", "Left: "},
      {"SQLite file named .duckdb needs no download",
       {"l.duckdb", "text", std::string("SQLite format 3\0", 16) + std::string(4080, '\0')},
       {"r.duckdb", "duckdb", "SELECT 1"}, "INSPECT_FAILED", "Left: "},
      {"folder named .csv", {"l.csv", "folder", ""}, {"r.csv", "csv", kThreeRows}, "INSPECT_FAILED", "Left: Not a file: "},
      {"folder named .duckdb", {"l.csv", "csv", kThreeRows}, {"r.duckdb", "folder", ""}, "INSPECT_FAILED", "Right: "},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    FixtureWriter writer;
    const std::string good = make(writer, folder, {"good.csv", "csv", kThreeRows});
    const std::string left = make(writer, folder, c.left);
    const std::string right = make(writer, folder, c.right);
    ColumnarSession session(testing::runtimeBinding());
    // A good pair is opened first, so that the checks below prove the failed open cleared a
    // session that had tables in it. On a fresh session they could hold without any clearing.
    ASSERT_EQ(openColumnar(session, good, good)["kind"], "ok");
    const Json result = openColumnar(session, left, right);
    EXPECT_EQ(result["kind"], "error");
    EXPECT_EQ(result["code"], c.code);
    EXPECT_EQ(result["message"].get<std::string>().rfind(c.messageStart, 0), 0u) << result["message"];
    // Nothing named by a file's content is fetched from the network.
    EXPECT_EQ(result["message"].get<std::string>().find("download"), std::string::npos) << result["message"];
    EXPECT_EQ(result["prompts"], Json::array());
    EXPECT_FALSE(session.isOpen());
    EXPECT_TRUE(session.leftTables.empty());
    EXPECT_TRUE(session.rightTables.empty());
    EXPECT_EQ(session.leftKind, "");
  }
}

// The second path begins with the name of a file that exists. Its ending is built with a length of
// 5, since without it the string would stop at the NUL and be the valid path again.
TEST(ColumnarOpen, APathWithANulCharacterIsNotFound) {
  TempFolder folder;
  FixtureWriter writer;
  const std::string path = make(writer, folder, {"l.csv", "csv", kThreeRows});
  ColumnarSession session(testing::runtimeBinding());
  // The system would read only up to the NUL and open the file before it.
  const Json result = openColumnar(session, path, path + std::string("\0.csv", 5));
  EXPECT_EQ(result["code"], "FILE_NOT_FOUND");
  EXPECT_EQ(openColumnar(session, "", path)["code"], "FILE_NOT_FOUND");
}

TEST(ColumnarOpen, MissingRuntimeIsReportedAndFoundLaterWithoutRestart) {
  TempFolder folder;
  FixtureWriter writer;
  const std::string path = make(writer, folder, {"l.csv", "csv", kThreeRows});
  const std::filesystem::path application = folder.path / "app";
  std::filesystem::create_directories(application);
  // The shared binding finds the runtime, so this test needs one of its own that looks in a still
  // empty folder.
  DuckDbBinding binding(DuckDbLibrarySearch{application, application, false});
  ColumnarSession session(binding);

  // The whole object is compared: this failure has four members and neither formats nor items.
  const Json missing = openColumnar(session, path, path);
  EXPECT_EQ(missing, (Json{{"kind", "error"}, {"code", "DUCKDB_MISSING"}, {"message", kDuckDbNotFoundMessage},
                           {"prompts", Json::array()}}));

  zt::testing::linkOrCopy(std::filesystem::path(ZT_DUCKDB_RUNTIME_FOLDER) / kDuckDbLibraryName, application / kDuckDbLibraryName);
  // The same session and binding are used again, which works because a failed load is not
  // remembered.
  EXPECT_EQ(openColumnar(session, path, path)["kind"], "ok");
}

// Names that look like SQL or glob patterns must name exactly one file and one table.
TEST(ColumnarOpen, PathsAndNamesCannotChangeAStatement) {
  // Each name is opened on both sides and must be taken letter by letter. Some hold quotes that
  // could end a string in SQL, some hold glob characters, and the last two begin like a home
  // folder or an S3 address.
  const std::vector<std::string> names = {
      "it's.csv", "say \"hi\".csv", "with space.csv", "\xC3\xBC\xE2\x9C\x93 caf\xC3\xA9.csv", "g[1].csv", "g*.csv",
      "g?.csv", "'); DROP TABLE x; --.csv", "~.csv", "s3:.csv",
  };
  TempFolder folder;
  FixtureWriter writer;
  // Files of five rows that a glob reading of the names above would pick up instead or as
  // well; each named file holds one row.
  writer.csv(folder.file("g1.csv"), "SELECT range AS n FROM range(5)");
  writer.csv(folder.file("gx.csv"), "SELECT range AS n FROM range(5)");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string path = folder.file(name);
    writer.csv(path, "SELECT 7 AS n");
    ColumnarSession session(testing::runtimeBinding());
    const Json result = openColumnar(session, path, path);
    ASSERT_EQ(result["kind"], "ok") << result.dump();
    ASSERT_EQ(session.leftTables.size(), 1u);
    // Read as a pattern, g[1].csv would mean g1.csv with its 5 rows, and g?.csv would add gx.csv
    // as well, so any count but 1 shows that a name was expanded.
    EXPECT_EQ(session.leftTables[0].rowCount, 1);
    EXPECT_EQ(result["items"][0]["status"], "same");
  }
  // Attaching takes the path as it is: no pattern characters are expanded or escaped.
  const std::string database = folder.file("it's [1] *?\xC3\xBC.duckdb");
  writer.database(database, "CREATE TABLE t AS SELECT 1 AS n");
  {
    ColumnarSession session(testing::runtimeBinding());
    const Json result = openColumnar(session, database, database);
    EXPECT_EQ(result["items"], Json::array({item("table", "t", "t", "same", {1, 1})})) << result.dump();
  }

  // A relative path is read from the working folder, not from the home folder or S3.
  std::filesystem::create_directories(folder.path / "~");
  std::filesystem::create_directories(folder.path / "s3:");
  writer.csv(folder.file("~/t.csv"), "SELECT 7 AS n");
  writer.csv(folder.file("s3:/b.csv"), "SELECT 7 AS n");
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.path);
  ColumnarSession session(testing::runtimeBinding());
  const Json result = openColumnar(session, "~/t.csv", "s3://b.csv");
  // The working folder belongs to the whole process, so it is set back straight after the open,
  // before the checks and before the temporary folder goes away.
  std::filesystem::current_path(previous);
  EXPECT_EQ(result["kind"], "ok") << result.dump();
  EXPECT_EQ(result["items"][0]["status"], "same");
}

TEST(ColumnarOpen, TableNamesWithQuotesAreListedAndRead) {
  TempFolder folder;
  FixtureWriter writer;
  const std::string path = folder.file("names.duckdb");
  // Inside a quoted SQL name a double quote is written twice, so the schema is o'dd "s" and its
  // table's column is c"'. They must come back in this plain form, not the escaped one.
  writer.database(path,
                  "CREATE SCHEMA \"o'dd \"\"s\"\"\"; CREATE TABLE \"o'dd \"\"s\"\"\".\"t'1\" AS SELECT 1 AS \"c\"\"'\";"
                  "CREATE TABLE \"\xC3\xBC name\" AS SELECT 2 AS n");
  ColumnarSession session(testing::runtimeBinding());
  const Json result = openColumnar(session, path, path);
  ASSERT_EQ(result["kind"], "ok") << result.dump();
  // The table in the main schema comes first and is listed without its schema, although its first
  // byte is higher than the o of the other name.
  EXPECT_EQ(result["items"],
            (Json{item("table", "\xC3\xBC name", "\xC3\xBC name", "same", {1, 1}),
                  item("table", "o'dd \"s\".t'1", "o'dd \"s\".t'1", "same", {1, 1})}));
  // The item list and leftTables have the same order here, so index 1 is the table in the quoted
  // schema.
  ASSERT_EQ(session.leftTables[1].columns.size(), 1u);
  EXPECT_EQ(session.leftTables[1].columns[0].name, "c\"'");
}

TEST(ColumnarOpen, DescribeGivesTypesAndNotNull) {
  TempFolder folder;
  FixtureWriter writer;
  const std::string path = folder.file("types.duckdb");
  writer.database(path, "CREATE TABLE t (id INTEGER NOT NULL, name VARCHAR, amount DECIMAL(10,2))");
  ColumnarSession session(testing::runtimeBinding());
  ASSERT_EQ(openColumnar(session, path, path)["kind"], "ok");
  const ColumnarTable* table = findTable(session, ColumnarSide::Right, "t");
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->columns.size(), 3u);
  EXPECT_EQ(table->columns[0].type, "INTEGER");
  EXPECT_TRUE(table->columns[0].notNull);
  EXPECT_FALSE(table->columns[1].notNull);
  EXPECT_EQ(table->columns[2].type, "DECIMAL(10,2)");
  // source is the qualified name: the src_r prefix for a table of the right side, then the schema
  // and the table, each in quotes.
  EXPECT_EQ(table->source, "src_r.\"main\".\"t\"");
  // Looking up a table minds case, unlike the pairing of tables, where Users and users are
  // matched.
  EXPECT_EQ(findTable(session, ColumnarSide::Left, "T"), nullptr);
  closeSession(session);
  EXPECT_FALSE(session.isOpen());
  // A closed session has no tables, so the lookup gives a null pointer, as for an unknown name.
  EXPECT_EQ(findTable(session, ColumnarSide::Left, "t"), nullptr);
}

struct KindCase {
  std::string path;
  std::string kind;
};

TEST(ColumnarOpen, KindByExtension) {
  // Case is ignored and only the last extension counts, so x.csv.gz is not a CSV. The name .csv is
  // a bare file name with no extension, and dir.csv/ ends in an empty file name; both give an
  // empty kind, as do extensions that are not known.
  const std::vector<KindCase> cases = {
      {"/a/b.duckdb", "duckdb"}, {"B.DDB", "duckdb"}, {"x.Parquet", "parquet"}, {"x.pq", "parquet"},
      {"x.csv", "csv"},          {"x.TSV", "csv"},    {".csv", ""},             {"x.csv.gz", ""},
      {"x.db", ""},              {"dir.csv/", ""},    {"", ""},                 {"x.json", ""},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(columnarKind(c.path), c.kind);
  }
}

}  // namespace
}  // namespace zt::columnar
