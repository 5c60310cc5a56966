// db.migrationSql, db.applySync and db.exportReport through the stdio driver, as the
// page sends them: reply types, defaults the dispatcher supplies, and failure codes
// (an error reply carries only the message). Skipped when zentrel is not built.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/sqlite_diff/migration_fixture.h"

namespace zt::sqlite {
namespace {

using testing::ScratchFolder;
using testing::makeDatabase;

// Resolves the running test's own executable through /proc, climbs two folders and enters bin:
// /b/tests/x gives /b/bin/zentrel. If the link cannot be read, the result is the relative path
// bin/zentrel.
std::filesystem::path zentrelPath() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return self.parent_path().parent_path() / "bin" / "zentrel";
}

// Writes one request per line, feeds them all to a single run of the driver and parses each output
// line as one reply. Because it is one process, a pair opened by one request is still open for the
// following ones.
std::vector<Json> exchange(const ScratchFolder& folder, const std::vector<Json>& requests) {
  std::string input = folder.path("requests.jsonl");
  std::ofstream requestFile(input);
  for (const Json& request : requests) requestFile << request.dump() << "\n";
  // Closing flushes the buffered lines. The command reads the file by name and could otherwise see
  // only part of it.
  requestFile.close();
  testing::CommandResult result =
      testing::runCommand(testing::shellQuote(zentrelPath().string()) + " --stdio < " + testing::shellQuote(input));
  EXPECT_EQ(result.exitCode, 0) << result.output;
  std::vector<Json> replies;
  std::istringstream lines(result.output);
  for (std::string line; std::getline(lines, line);) replies.push_back(Json::parse(line));
  return replies;
}

TEST(SyncProtocol, CommandsAnswerWithTheirTypesAndCodes) {
  if (!std::filesystem::exists(zentrelPath())) GTEST_SKIP() << "zentrel not built";
  ScratchFolder folder;
  std::string left = folder.path("l.db");
  std::string right = folder.path("r.db");
  makeDatabase(left, "CREATE TABLE t(id INTEGER PRIMARY KEY, v); INSERT INTO t VALUES(1,'a');");
  makeDatabase(right, "CREATE TABLE t(id INTEGER PRIMARY KEY, v); INSERT INTO t VALUES(1,'b');"
                      "CREATE TABLE z(id INTEGER PRIMARY KEY, v CHECK (v < 10)); INSERT INTO z VALUES(1, 1);");
  // z.db's own row breaks the CHECK both files declare (written with checks ignored), so
  // copying it fails on the target.
  makeDatabase(folder.path("z.db"), "CREATE TABLE t(id INTEGER PRIMARY KEY, v); INSERT INTO t VALUES(1,'a');"
                                    "CREATE TABLE z(id INTEGER PRIMARY KEY, v CHECK (v < 10));"
                                    "PRAGMA ignore_check_constraints = ON; INSERT INTO z VALUES(1, 50);");
  // The order matters. Request 1 comes before any open and must fail, 3 to 7 work on l.db and
  // r.db, and 7 really changes r.db. Request 8 then opens z.db against the changed file. The reply
  // to request n is replies[n - 1].
  std::vector<Json> replies = exchange(
      folder, {
                  {{"type", "db.migrationSql"}, {"id", 1}},
                  {{"type", "db.open"}, {"id", 2}, {"leftPath", left}, {"rightPath", right}},
                  {{"type", "db.migrationSql"}, {"id", 3}},
                  {{"type", "db.migrationSql"}, {"id", 4}, {"outputPath", "/dev/full"}},
                  {{"type", "db.exportReport"}, {"id", 5}},
                  {{"type", "db.exportReport"}, {"id", 6}, {"outputPath", folder.path("r.html")}},
                  {{"type", "db.applySync"}, {"id", 7}, {"includeDrops", false}},
                  {{"type", "db.open"}, {"id", 8}, {"leftPath", folder.path("z.db")}, {"rightPath", right}},
                  {{"type", "db.applySync"}, {"id", 9}},
              });
  // Has to be an ASSERT, since the checks below index up to replies[8].
  ASSERT_EQ(replies.size(), 9u);
  EXPECT_EQ(replies[0], Json::parse(R"({"type":"error","id":1,"code":"MIGRATION_FAILED",
                                        "message":"No databases currently opened."})"));
  EXPECT_EQ(replies[2]["type"], "migrationSql");
  // The request named no direction, so this is the default.
  EXPECT_EQ(replies[2]["result"]["direction"], "leftToRight");
  EXPECT_EQ(replies[2]["result"]["statementCount"], 2);  // UPDATE t, DROP TABLE z
  EXPECT_EQ(replies[3]["code"], "MIGRATION_FAILED");
  // The device exists but is refused for not being a regular file, so the failure comes before any
  // SQL is written.
  EXPECT_EQ(replies[3]["message"], "Cannot open output SQL file for writing: /dev/full: not a regular file");
  EXPECT_EQ(replies[4], Json::parse(R"({"type":"error","id":5,"code":"EXPORT_REPORT_FAILED",
                                        "message":"outputPath is required."})"));
  EXPECT_EQ(replies[5]["type"], "reportExported");
  // Both t and z count, although z exists only on the right.
  EXPECT_EQ(replies[5]["result"]["tables"], 2);
  EXPECT_EQ(replies[6]["type"], "syncApplied");
  EXPECT_EQ(replies[6]["result"]["statementCount"], 1);  // includeDrops false keeps z
  EXPECT_EQ(replies[6]["result"]["targetPath"], right);
  // Request 7 already set t on the right to 'a', the value z.db holds, so the row in z is the only
  // difference left to copy.
  EXPECT_EQ(replies[8]["code"], "APPLY_SYNC_FAILED");
  EXPECT_EQ(std::string(replies[8]["message"]).rfind("Sync rolled back: CHECK constraint failed", 0), 0u);
  EXPECT_FALSE(replies[8].contains("backupPath"));
}

}  // namespace
}  // namespace zt::sqlite
