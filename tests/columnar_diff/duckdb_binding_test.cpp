/*
 * Checks which copy of the DuckDB library the binding picks, what it reports when none will do,
 * and how query results come back through it. The search tests fill a temporary folder with the
 * real library, fake ones or folders of the same name and then call ensureLoaded. The query tests
 * follow one order: ensureLoaded, an in-memory database, then runQuery on its connection into a
 * DuckDbResult made from the same binding. The fake library is used where a cell must lack text or
 * an error must lack a message; the real one serves the other queries.
 */
#include "columnar_diff/duckdb_binding.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "columnar_diff/duckdb_database.h"
#include "text/sql_quoting.h"
#include "columnar_fixture.h"
#include "tests/support/test_system.h"

namespace zt::columnar {
namespace {

using testing::TempFolder;

const std::filesystem::path kRuntime = std::filesystem::path(ZT_DUCKDB_RUNTIME_FOLDER) / kDuckDbLibraryName;

// A folder layout for one search: where the application and the working folder are, and
// what sits at each candidate place.
struct SearchCase {
  std::string name;
  std::string atApplication;   // "" nothing, "real", "complete", "incomplete", "folder"
  std::string atThirdParty;    // the same choices, at ../../../third_party/duckdb/
  std::string atWorking;       // the same choices
  bool loads;
  std::string expectedFrom;    // "application", "installed", "thirdParty", "working" when it loads
  std::string expectedError;   // when it does not
  std::string atInstalled = "";  // the same choices, at ../lib/zentrel/ (a package's place)
  bool onlyApplicationFolder = false;  // the Windows search
};

// An empty word returns before the folder is made, so that candidate place does not exist at all,
// while the other words create it first. With "folder" a directory takes the library's name, which
// a search testing only for existence would accept.
void place(const std::filesystem::path& folder, const std::string& what) {
  if (what.empty()) return;
  std::filesystem::create_directories(folder);
  const std::filesystem::path target = folder / kDuckDbLibraryName;
  if (what == "folder") std::filesystem::create_directories(target);
  if (what == "real") zt::testing::linkOrCopy(kRuntime, target);
  if (what == "complete") zt::testing::linkOrCopy(ZT_FAKE_DUCKDB_COMPLETE, target);
  if (what == "incomplete") zt::testing::linkOrCopy(ZT_FAKE_DUCKDB_INCOMPLETE, target);
}

TEST(DuckDbBinding, SearchesApplicationThenInstalledThenThirdPartyThenWorkingFolder) {
  const std::vector<SearchCase> cases = {
      {"nothing anywhere", "", "", "", false, "", kDuckDbNotFoundMessage},
      {"application folder", "real", "", "", true, "application", ""},
      {"application beats working folder", "real", "", "complete", true, "application", ""},
      {"third_party beats working folder", "", "complete", "real", true, "thirdParty", ""},
      {"working folder last", "", "", "real", true, "working", ""},
      {"a folder with the library's name is passed over", "folder", "", "real", true, "working", ""},
      {"missing entry point stops the search", "incomplete", "real", "real", false, "", kDuckDbSymbolsMessage},
      {"only folders", "folder", "folder", "folder", false, "", kDuckDbNotFoundMessage},
      {"installed folder", "", "", "", true, "installed", "", "real"},
      {"application beats installed folder", "real", "", "", true, "application", "", "complete"},
      {"installed folder beats third_party and working folder", "", "complete", "complete", true, "installed", "",
       "real"},
      {"beside the executable only: every other place is passed over", "", "real", "real", false, "",
       kDuckDbNotFoundMessage, "real", true},
      {"beside the executable only: the application folder", "real", "incomplete", "incomplete", true, "application",
       "", "incomplete", true},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder root;
    // Three levels deep, so that ../../../third_party/duckdb from here is the third_party folder
    // directly under root and ../lib/zentrel is a/b/lib/zentrel. Both stay inside this case's own
    // temporary folder.
    const std::filesystem::path application = root.path / "a" / "b" / "c";
    const std::filesystem::path thirdParty = root.path / "third_party" / "duckdb";
    const std::filesystem::path working = root.path / "work";
    std::filesystem::create_directories(application);
    std::filesystem::create_directories(working);
    place(application, c.atApplication);
    place(thirdParty, c.atThirdParty);
    place(working, c.atWorking);
    place(root.path / "a" / "b" / "lib" / "zentrel", c.atInstalled);

    DuckDbBinding binding(DuckDbLibrarySearch{application, working, false, c.onlyApplicationFolder});
    EXPECT_EQ(binding.ensureLoaded(), c.loads);
    EXPECT_EQ(binding.loaded(), c.loads);
    if (!c.loads) {
      EXPECT_EQ(binding.lastError(), c.expectedError);
      // Empty even when an incomplete library was found: a path is given only for a library that
      // was loaded.
      EXPECT_EQ(binding.loadedFrom(), "");
      continue;
    }
    // The paths are compared as text, so the spelling counts: the third_party path keeps its three
    // ".." steps after the application folder, while the installed path is written without any.
    const std::filesystem::path expected = c.expectedFrom == "application" ? application / kDuckDbLibraryName
                                           : c.expectedFrom == "installed"
                                               ? root.path / "a" / "b" / "lib" / "zentrel" / kDuckDbLibraryName
                                           : c.expectedFrom == "thirdParty"
                                               ? application / ".." / ".." / ".." / "third_party" / "duckdb" / kDuckDbLibraryName
                                               : working / kDuckDbLibraryName;
    EXPECT_EQ(binding.loadedFrom(), expected.string());
  }
}

// One binding goes from no library, to one without an entry point, to the real one. Each failed
// call must search afresh and replace the last error.
TEST(DuckDbBinding, AFailedLoadSearchesAgainNextTimeAndALoadedOneStays) {
  TempFolder root;
  DuckDbBinding binding(DuckDbLibrarySearch{root.path, {}, false});
  EXPECT_FALSE(binding.ensureLoaded());
  EXPECT_EQ(binding.lastError(), kDuckDbNotFoundMessage);

  place(root.path, "incomplete");
  EXPECT_FALSE(binding.ensureLoaded());
  EXPECT_EQ(binding.lastError(), kDuckDbSymbolsMessage);

  // All kinds are placed under the same file name, so the incomplete library has to go before the
  // real one can take its place.
  std::filesystem::remove(root.path / kDuckDbLibraryName);
  place(root.path, "real");
  EXPECT_TRUE(binding.ensureLoaded());
  // Once loaded, the library is not looked for again.
  std::filesystem::remove(root.path / kDuckDbLibraryName);
  EXPECT_TRUE(binding.ensureLoaded());
  EXPECT_TRUE(binding.loaded());
}

TEST(DuckDbBinding, CellsWithoutTextAndFailuresWithoutMessage) {
  TempFolder root;
  place(root.path, "complete");
  DuckDbBinding binding(DuckDbLibrarySearch{root.path, {}, false});
  ASSERT_TRUE(binding.ensureLoaded());
  auto opened = DuckDbDatabase::openInMemory(binding);
  ASSERT_TRUE(std::holds_alternative<DuckDbDatabase>(opened));
  const DuckDbDatabase& database = std::get<DuckDbDatabase>(opened);

  DuckDbResult result(binding);
  std::string errorText;
  ASSERT_TRUE(binding.runQuery(database.connection(), "SELECT 1", &result, errorText));
  // The fake says the cell is not NULL but returns a null pointer for its text. cellText turns
  // that into an empty string and cellValue into JSON null, and the integer is read by its own
  // call, which gives 42 for any SQL.
  EXPECT_EQ(binding.cellText(result, 0, 0), "");
  EXPECT_EQ(binding.cellValue(result, 0, 0), Json(nullptr));
  EXPECT_EQ(binding.cellInteger(result, 0, 0), 42);

  EXPECT_FALSE(binding.runQuery(database.connection(), "fail", &result, errorText));
  EXPECT_EQ(errorText, kDuckDbQueryFailed);
  EXPECT_FALSE(binding.runQuery(database.connection(), "fail", nullptr, errorText));
  EXPECT_EQ(errorText, kDuckDbQueryFailed);
}

struct QueryCase {
  std::string sql;
  bool succeeds;
  std::string errorStart;  // prefix of DuckDB's own message
  std::vector<Json> values;  // column 0 of each row, through cellValue
};

TEST(DuckDbBinding, RunsStatementsAndReadsCellsOfTheRealRuntime) {
  DuckDbBinding& binding = testing::runtimeBinding();
  ASSERT_TRUE(binding.ensureLoaded()) << binding.lastError();
  auto opened = DuckDbDatabase::openInMemory(binding);
  ASSERT_TRUE(std::holds_alternative<DuckDbDatabase>(opened));
  const DuckDbDatabase& database = std::get<DuckDbDatabase>(opened);

  // The last case passes its length, 8 characters, the NUL and 14 more, because a plain literal
  // would end at the NUL and leave the valid SELECT 1. The binding has to refuse the whole text
  // instead of running the part before the NUL.
  const std::vector<QueryCase> cases = {
      {"SELECT 'x' UNION ALL SELECT NULL UNION ALL SELECT ''", true, "", {"x", nullptr, ""}},
      {"SELECT 'caf\xC3\xA9 \xE2\x9C\x93'", true, "", {"caf\xC3\xA9 \xE2\x9C\x93"}},
      {"SELECT 1.5::DOUBLE", true, "", {"1.5"}},
      {"SELEKT 1", false, "Parser Error", {}},
      {"SELECT * FROM no_such_table", false, "Catalog Error", {}},
      {std::string("SELECT 1\0; DROP TABLE x", 23), false, "SQL text contains a NUL character", {}},
  };
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.sql);
    DuckDbResult result(binding);
    std::string errorText;
    ASSERT_EQ(binding.runQuery(database.connection(), c.sql, &result, errorText), c.succeeds) << errorText;
    if (!c.succeeds) {
      // rfind from position 0 matches at the start or not at all, so the rest of DuckDB's message
      // may vary.
      EXPECT_EQ(errorText.rfind(c.errorStart, 0), 0u) << errorText;
      EXPECT_EQ(result.rowCount(), 0u);
      continue;
    }
    ASSERT_EQ(result.rowCount(), c.values.size());
    for (std::size_t row = 0; row < c.values.size(); ++row) {
      EXPECT_EQ(binding.cellValue(result, 0, row), c.values[row]);
      // cellText gives an empty string both for NULL and for '', so only cellValue can tell the
      // second row of the first case from the third.
      EXPECT_EQ(binding.cellText(result, 0, row), c.values[row].is_null() ? "" : c.values[row].get<std::string>());
    }
  }
}

TEST(DuckDbBinding, QuotedTextReachesTheRuntimeUnchanged) {
  DuckDbBinding& binding = testing::runtimeBinding();
  ASSERT_TRUE(binding.ensureLoaded());
  auto opened = DuckDbDatabase::openInMemory(binding);
  const DuckDbDatabase& database = std::get<DuckDbDatabase>(opened);
  const std::vector<std::string> texts = {"it's", "a\"b", "'); DROP TABLE t; --", "\"; SELECT 1; --", "\\'", "x'y\"z"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    DuckDbResult result(binding);
    std::string errorText;
    // The same text serves as value and as column name, so both ways of quoting are tried at once.
    // The loop variable does not hide the namespace: before :: C++ looks only for namespaces,
    // types and templates.
    ASSERT_TRUE(binding.runQuery(database.connection(),
                                 "SELECT " + text::quoteLiteral(text) + " AS " + text::quoteIdentifier(text), &result, errorText))
        << errorText;
    ASSERT_EQ(result.rowCount(), 1u);
    EXPECT_EQ(binding.cellText(result, 0, 0), text);
    EXPECT_EQ(std::string(binding.api().columnName(result.record(), 0)), text);
  }
}

}  // namespace
}  // namespace zt::columnar
