// Faults a hostile or unlucky environment brings to the running executable: a file-size
// limit, outputs that are pipes or the very files being compared. Each request must still
// get its one reply, the process must live on, and no input may change.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/host/driver_process.h"
#include "tests/host/temp_folder.h"

namespace zt::app {
namespace {

using testing::DriverLimits;
using testing::replyWithId;
using testing::runDriver;

// ASSERT_EQ returns from this helper only, so a failure here is recorded but the calling test goes
// on. The path must be new, because the CREATE TABLE statements passed in fail on a table that
// already exists.
void makeDatabase(const std::filesystem::path& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* message = nullptr;
  int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  // On success SQLite leaves the message null, and building a std::string from null is undefined.
  // The text is copied here because the next call frees it.
  std::string text = message ? message : "";
  sqlite3_free(message);
  sqlite3_close(db);
  // Checked only after the close, since a failing ASSERT_EQ returns at once and would otherwise
  // leave the database open.
  ASSERT_EQ(result, SQLITE_OK) << text;
}

std::string request(Json fields) { return fields.dump(); }

// A file that cannot be opened reads as an empty string, so comparing the result with non-empty
// expected content also catches a file that has vanished.
std::string bytesOf(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Names in `folder` that a write left behind under a temporary name.
std::vector<std::string> temporaryLeftovers(const std::filesystem::path& folder) {
  // Looks at the folder itself, not at its subfolders. Names rather than a count are returned so
  // that a failed comparison prints which files were left.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().find(".zt_tmp") != std::string::npos) names.push_back(entry.path().filename());
  return names;
}

// A command expected to fail, with its code and message.
struct Refusal {
  // Holds no "id": afterOpeningBothSessions adds the position in the list, and expectRefused looks
  // the reply up by that same position.
  Json request;
  std::string code;
  std::string message;
};

// Opens l.db / r.db and a.json / b.json of `root`, then sends each refusal's request with
// its index as "id".
std::vector<std::string> afterOpeningBothSessions(const std::filesystem::path& root, const std::vector<Refusal>& refusals) {
  // The two opening requests carry text ids, so they cannot clash with the numeric ids given to
  // the refusals. They come first because the requests after them work on the opened files.
  std::vector<std::string> requests = {
      request({{"type", "db.open"}, {"id", "db"}, {"leftPath", root / "l.db"}, {"rightPath", root / "r.db"}}),
      request({{"type", "json.open"}, {"id", "json"}, {"leftPath", root / "a.json"}, {"rightPath", root / "b.json"}})};
  for (std::size_t index = 0; index < refusals.size(); ++index) {
    // Works on a copy, as the caller passes the same list to expectRefused afterwards.
    Json fields = refusals[index].request;
    fields["id"] = index;
    requests.push_back(fields.dump());
  }
  return requests;
}

// Must get the same list, in the same order, that built the requests. A reply without "code" or
// "message" reads as an empty string, so a request that wrongly succeeded shows up as a mismatch
// with the whole reply printed.
void expectRefused(const testing::DriverRun& run, const std::vector<Refusal>& refusals) {
  for (std::size_t index = 0; index < refusals.size(); ++index) {
    Json reply = replyWithId(run, index);
    EXPECT_EQ(reply.value("code", ""), refusals[index].code) << reply.dump();
    EXPECT_EQ(reply.value("message", ""), refusals[index].message) << reply.dump();
  }
}

// Each case runs in a process of its own: open, a write that outgrows the limit, then a ping. On
// POSIX, writing past the file-size limit raises SIGXFSZ, which by default ends the process, so
// the pong shows that the failure came back as an ordinary error instead.
TEST(HostileInput, FileSizeLimitFailsTheWriteInsteadOfKillingTheProcess) {
  TempFolder folder;
  const std::filesystem::path& root = folder.path();
  std::string big = "[";
  // The array comes to 408,891 bytes: 240,000 for quotes and "-value", 138,890 digits, 29,999
  // commas and two brackets. That is over six times the 65,536-byte limit set below, so saving it
  // cannot fit.
  for (int index = 0; index < 30000; ++index) big += (index ? ",\"" : "\"") + std::to_string(index) + "-value\"";
  big += "]";
  std::ofstream(root / "a.json") << big;
  std::ofstream(root / "b.json") << big;
  makeDatabase(root / "l.db", "CREATE TABLE t(id INTEGER PRIMARY KEY, v); INSERT INTO t VALUES(1, 'x');");
  // 400 rows of 1000 random bytes make this file about 400 KB, also far above the limit. The
  // inputs are written by the test itself, before any limited process starts.
  makeDatabase(root / "r.db",
               "CREATE TABLE t(id INTEGER PRIMARY KEY, v);"
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400)"
               "INSERT INTO t SELECT i, randomblob(1000) FROM n;");

  struct Case {
    std::string name;
    std::vector<std::string> requests;  // the last one is expected to fail with `code`
    std::string code;
  };
  const std::vector<Case> cases = {
      {"json.save",
       {request({{"type", "json.open"}, {"id", 1}, {"leftPath", root / "a.json"}, {"rightPath", root / "b.json"}}),
        request({{"type", "json.save"}, {"id", 2}, {"side", "b"}, {"outputPath", root / "saved.json"}})},
       "JSON_SAVE_FAILED"},
      {"db.applySync",
       {request({{"type", "db.open"}, {"id", 1}, {"leftPath", root / "l.db"}, {"rightPath", root / "r.db"}}),
        request({{"type", "db.applySync"}, {"id", 2}, {"direction", "leftToRight"}})},
       "APPLY_SYNC_FAILED"},
      // The script inserts every big row: it outgrows the limit while being written.
      {"db.migrationSql",
       {request({{"type", "db.open"}, {"id", 1}, {"leftPath", root / "l.db"}, {"rightPath", root / "r.db"}}),
        request({{"type", "db.migrationSql"}, {"id", 2}, {"direction", "rightToLeft"}, {"outputPath", root / "out.sql"}})},
       "MIGRATION_FAILED"},
  };
  // The migration case targets this existing file, so the check at the end can tell an untouched
  // file from a replaced or shortened one. The unnamed stream closes at the end of the statement,
  // which puts the text on disk before the driver runs.
  std::ofstream(root / "out.sql") << "-- the previous script";
  // Taken once before the loop and compared after it, so a change made by any of the three cases
  // is caught.
  const std::string rightBefore = [&] {
    std::ifstream file(root / "r.db", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }();
  for (const Case& c : cases) {
    std::vector<std::string> requests = c.requests;
    requests.push_back(request({{"type", "ping"}, {"id", 3}}));
    DriverLimits limits;
    limits.fileSizeBytes = 64 * 1024;
    testing::DriverRun run = runDriver(root, requests, limits);
    // Death by a signal is checked apart from the exit code, so a killed process is not mistaken
    // for one that ended with an error of its own.
    EXPECT_EQ(run.killedBy, 0) << c.name;
    EXPECT_EQ(run.exitCode, 0) << c.name;
    EXPECT_EQ(replyWithId(run, 2).value("code", ""), c.code) << c.name;
    EXPECT_EQ(replyWithId(run, 3).value("type", ""), "pong") << c.name;
    EXPECT_EQ(temporaryLeftovers(root), std::vector<std::string>()) << c.name;
  }
  EXPECT_FALSE(std::filesystem::exists(root / "saved.json"));
  // A failed write leaves the file under the final name as it was, never a cut one.
  EXPECT_EQ(bytesOf(root / "out.sql"), "-- the previous script");
  EXPECT_EQ(bytesOf(root / "r.db"), rightBefore);
}

// Inputs are named directly, through a symbolic link, and through a hard link behind a ".." step,
// so comparing path texts would miss some of them. Two cases cross the engines: a database report
// aimed at a JSON file, and a JSON save aimed at a database.
TEST(HostileInput, NoOutputOverwritesAnInputOfAnyEngine) {
  TempFolder folder;
  const std::filesystem::path& root = folder.path();
  makeDatabase(root / "l.db", "CREATE TABLE kv(k PRIMARY KEY, v); INSERT INTO kv VALUES('a', 1);");
  makeDatabase(root / "r.db", "CREATE TABLE kv(k PRIMARY KEY, v); INSERT INTO kv VALUES('a', 2);");
  std::ofstream(root / "a.json") << R"({"k": 1})";
  std::ofstream(root / "b.json") << R"({"k": 2})";
  std::filesystem::create_symlink(root / "l.db", root / "link-to-left.db");
  // A hard link is a second name for the same file, and resolving the path does not lead back to
  // r.db. Only the file's identity, its device and inode, shows that they are one.
  std::filesystem::create_hard_link(root / "r.db", root / "hard-link-to-right.db");
  // The folder has to exist: the system looks up "sub" before it follows the "..", so without it
  // the path would not reach the hard link.
  std::filesystem::create_directories(root / "sub");
  const std::map<std::string, std::string> before = {
      {"l.db", bytesOf(root / "l.db")}, {"r.db", bytesOf(root / "r.db")},
      {"a.json", bytesOf(root / "a.json")}, {"b.json", bytesOf(root / "b.json")}};

  // Each message repeats the path as it was sent, not the file it resolves to, while the side it
  // names is that of the input behind the path.
  const std::vector<Refusal> cases = {
      {{{"type", "db.migrationSql"}, {"outputPath", root / "l.db"}},
       "MIGRATION_FAILED", "Refusing to overwrite the left database: " + (root / "l.db").string()},
      {{{"type", "db.migrationSql"}, {"outputPath", root / "link-to-left.db"}},
       "MIGRATION_FAILED", "Refusing to overwrite the left database: " + (root / "link-to-left.db").string()},
      {{{"type", "db.migrationSql"}, {"outputPath", root / "sub/../hard-link-to-right.db"}},
       "MIGRATION_FAILED", "Refusing to overwrite the right database: " + (root / "sub/../hard-link-to-right.db").string()},
      {{{"type", "db.exportReport"}, {"outputPath", root / "r.db"}},
       "EXPORT_REPORT_FAILED", "Refusing to overwrite the right database: " + (root / "r.db").string()},
      {{{"type", "db.exportReport"}, {"outputPath", root / "a.json"}},
       "EXPORT_REPORT_FAILED", "Refusing to overwrite the left JSON file: " + (root / "a.json").string()},
      {{{"type", "json.save"}, {"side", "a"}, {"outputPath", root / "b.json"}},
       "JSON_SAVE_FAILED", "Refusing to overwrite the right JSON file: " + (root / "b.json").string()},
      {{{"type", "json.save"}, {"side", "b"}, {"outputPath", root / "link-to-left.db"}},
       "JSON_SAVE_FAILED", "Refusing to overwrite the left database: " + (root / "link-to-left.db").string()},
  };
  std::vector<std::string> requests = afterOpeningBothSessions(root, cases);
  // Both sessions still read their files afterwards, and a side may still be saved over itself.
  requests.push_back(request({{"type", "table.compare"}, {"id", "compare"}, {"left", "kv"}, {"right", "kv"}}));
  // Without an "outputPath" side a is saved to its own file. The loop at the end still expects the
  // old bytes of a.json, so saving an unedited side must reproduce it exactly.
  requests.push_back(request({{"type", "json.save"}, {"id", "own"}, {"side", "a"}}));

  testing::DriverRun run = runDriver(root, requests);
  ASSERT_EQ(run.exitCode, 0);
  expectRefused(run, cases);
  EXPECT_EQ(replyWithId(run, "compare").value("type", ""), "tableCompared") << replyWithId(run, "compare").dump();
  EXPECT_EQ(replyWithId(run, "own").value("type", ""), "jsonSaved") << replyWithId(run, "own").dump();
  for (const auto& [name, bytes] : before) EXPECT_EQ(bytesOf(root / name), bytes) << name;
}

TEST(HostileInput, PipesAsOutputsAreRefusedWithoutBlockingTheWorker) {
  TempFolder folder;
  const std::filesystem::path& root = folder.path();
  makeDatabase(root / "l.db", "CREATE TABLE t(x); INSERT INTO t VALUES(1);");
  makeDatabase(root / "r.db", "CREATE TABLE t(x);");
  // Opening a pipe for writing normally waits until someone opens it for reading, and nobody does
  // here. Mode 0600 lets the owner write, so the refusal is not a matter of permissions.
  ASSERT_EQ(::mkfifo((root / "out.fifo").c_str(), 0600), 0);
  const std::string fifo = (root / "out.fifo").string();
  DriverLimits limits;
  // Turns a worker stuck on the pipe into a failed test instead of a test run that never ends.
  limits.timeout = std::chrono::seconds(30);
  testing::DriverRun run = runDriver(
      root,
      {request({{"type", "db.open"}, {"id", 1}, {"leftPath", root / "l.db"}, {"rightPath", root / "r.db"}}),
       request({{"type", "db.migrationSql"}, {"id", 2}, {"outputPath", fifo}}),
       request({{"type", "db.exportReport"}, {"id", 3}, {"outputPath", fifo}}),
       request({{"type", "ping"}, {"id", 4}})},
      limits);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(replyWithId(run, 2).value("message", ""),
            "Cannot open output SQL file for writing: " + fifo + ": not a regular file");
  EXPECT_EQ(replyWithId(run, 3).value("message", ""), "Cannot open report file for writing: " + fifo + ": not a regular file");
  EXPECT_EQ(replyWithId(run, 4).value("type", ""), "pong");
}

TEST(HostileInput, TableNamesThatAreNotUtf8CanBeComparedAsListed) {
  TempFolder folder;
  const std::filesystem::path& root = folder.path();
  // Two names that differ only in bytes that are not UTF-8: repaired, both would read "a\uFFFD".
  const std::string tables =
      "CREATE TABLE \"a\xff\"(id INTEGER PRIMARY KEY, v); CREATE TABLE \"a\xfe\"(id INTEGER PRIMARY KEY, w);"
      "CREATE TABLE plain(id INTEGER PRIMARY KEY, v);";
  // The table ending in FF holds the same row on both sides, the one ending in FE holds id 1 on
  // the left and id 2 on the right, and "plain" is empty. The three different outcomes reveal a
  // mix-up of the two similar names.
  makeDatabase(root / "l.db", tables + "INSERT INTO \"a\xff\" VALUES(1, 'x'); INSERT INTO \"a\xfe\" VALUES(1, 'y');");
  makeDatabase(root / "r.db", tables + "INSERT INTO \"a\xff\" VALUES(1, 'x'); INSERT INTO \"a\xfe\" VALUES(2, 'y');");
  testing::DriverRun opened = runDriver(
      root, {request({{"type", "db.open"}, {"id", 1}, {"leftPath", root / "l.db"}, {"rightPath", root / "r.db"}})});
  const Json items = replyWithId(opened, 1)["result"].value("items", Json::array());
  ASSERT_EQ(items.size(), 3u) << opened.replies.front().dump();
  // A name that is not UTF-8 travels as an object with its bytes in hex: "a" is 61, so "a\xfe"
  // becomes 61FE. FE sorts before FF, hence this order, although the FF table was created first.
  EXPECT_EQ(items[0]["left"], (Json{{"text", "61FE"}}));
  EXPECT_EQ(items[1]["left"], (Json{{"text", "61FF"}}));
  EXPECT_EQ(items[2]["left"], "plain");

  // Every listed pair, sent back as listed, is found: its structure and its rows.
  std::vector<std::string> requests = {
      request({{"type", "db.open"}, {"id", 1}, {"leftPath", root / "l.db"}, {"rightPath", root / "r.db"}})};
  for (std::size_t index = 0; index < items.size(); ++index) {
    requests.push_back(request({{"type", "db.structure"}, {"id", "s" + std::to_string(index)}, {"left", items[index]["left"]},
                                {"right", items[index]["right"]}}));
    requests.push_back(request({{"type", "table.compare"}, {"id", "c" + std::to_string(index)}, {"left", items[index]["left"]},
                                {"right", items[index]["right"]}}));
  }
  testing::DriverRun compared = runDriver(root, requests);
  // In the order of the listed items, as the loop below uses one index for both: c0 is the FE
  // table, c1 the FF table, c2 "plain". The size assertion above keeps that index in range.
  const std::vector<std::pair<std::string, Json>> counts = {
      {"c0", {{"same", 0}, {"changed", 0}, {"leftOnly", 1}, {"rightOnly", 1}}},
      {"c1", {{"same", 1}, {"changed", 0}, {"leftOnly", 0}, {"rightOnly", 0}}},
      {"c2", {{"same", 0}, {"changed", 0}, {"leftOnly", 0}, {"rightOnly", 0}}},
  };
  for (std::size_t index = 0; index < items.size(); ++index) {
    Json structure = replyWithId(compared, "s" + std::to_string(index));
    EXPECT_EQ(structure.value("type", ""), "structure") << structure.dump();
    Json rows = replyWithId(compared, counts[index].first);
    EXPECT_EQ(rows.value("type", ""), "tableCompared") << rows.dump();
    EXPECT_EQ(rows["summary"]["counts"], counts[index].second) << rows.dump();
    EXPECT_EQ(rows["summary"]["leftTable"], items[index]["left"]);
  }
}

TEST(HostileInput, PathsHoldingANulAreRefusedNotCutShort) {
  TempFolder folder;
  const std::filesystem::path& root = folder.path();
  makeDatabase(root / "l.db", "CREATE TABLE t(x); INSERT INTO t VALUES(1);");
  makeDatabase(root / "r.db", "CREATE TABLE t(x);");
  std::ofstream(root / "a.json") << R"({"k": 1})";
  std::ofstream(root / "b.json") << R"({"k": 2})";
  // The system reads a path up to its NUL: each of these would act on the file named by
  // the part before it.
  auto cut = [&root](const std::string& name) { return (root / name).string() + std::string(1, '\0') + ".txt"; };
  // The part after the NUL must survive into the messages, so cut() adds the NUL as a
  // one-character string; inside a literal it would end the text there.
  const std::vector<Refusal> cases = {
      {{{"type", "db.migrationSql"}, {"outputPath", cut("out.sql")}}, "MIGRATION_FAILED",
       "Cannot open output SQL file for writing: " + cut("out.sql") + ": path holds a NUL byte"},
      {{{"type", "db.exportReport"}, {"outputPath", cut("report.html")}}, "EXPORT_REPORT_FAILED",
       "Cannot open report file for writing: " + cut("report.html") + ": path holds a NUL byte"},
      {{{"type", "json.save"}, {"side", "b"}, {"outputPath", cut("saved.json")}}, "JSON_SAVE_FAILED",
       "Cannot open output file for writing: " + cut("saved.json")},
      // A side's own file under a cut name is no save over itself: no backup, no write.
      {{{"type", "json.save"}, {"side", "a"}, {"outputPath", cut("a.json")}}, "JSON_SAVE_FAILED",
       "Cannot open output file for writing: " + cut("a.json")},
  };
  std::vector<std::string> requests = afterOpeningBothSessions(root, cases);
  // Sent after the refusals, so those run against the sessions opened from the real files.
  requests.push_back(
      request({{"type", "json.open"}, {"id", "cut"}, {"leftPath", cut("a.json")}, {"rightPath", root / "b.json"}}));

  testing::DriverRun run = runDriver(root, requests);
  ASSERT_EQ(run.exitCode, 0);
  expectRefused(run, cases);
  // These are the names the system would have used had it stopped at the NUL, plus the backup of
  // a.json.
  for (const char* name : {"out.sql", "report.html", "saved.json", "a.json.bak"})
    EXPECT_FALSE(std::filesystem::exists(root / name)) << name;
  EXPECT_EQ(bytesOf(root / "a.json"), R"({"k": 1})");
  // A failed open is reported inside "result", with a kind and an error, unlike the refusals
  // above, which carry a code and a message.
  const Json opened = replyWithId(run, "cut").value("result", Json::object());
  EXPECT_EQ(opened.value("kind", ""), "error") << opened.dump();
  EXPECT_EQ(opened.value("error", ""), "File not found: " + cut("a.json")) << opened.dump();
}

// Counts the rows of table t in the database at `path`; -1 when it cannot be read.
long long rowsOf(const std::filesystem::path& path) {
  // Opened read-only, so a missing file is an error rather than a new empty database. A damaged
  // file either fails at some step, leaving -1, or gives another count; both differ from the
  // number the caller expects.
  sqlite3* db = nullptr;
  long long count = -1;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM t", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
      count = sqlite3_column_int64(statement, 0);
    // Finalizing a null statement does nothing, so this also covers a failed prepare. It has to
    // come before the close, which refuses while a statement is still open.
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return count;
}

TEST(HostileInput, ASyncKilledAtAnyMomentLeavesNoCutBackup) {
  TempFolder folder;
  const std::filesystem::path& root = folder.path();
  const std::filesystem::path temporary = root / "tmp";
  std::filesystem::create_directories(temporary);
  // Must match the 3000 written in the SQL below, as the backups are checked against it.
  constexpr int kRows = 3000;
  makeDatabase(root / "pristine.db",
               "CREATE TABLE t(id INTEGER PRIMARY KEY, v);"
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)"
               "INSERT INTO t SELECT i, randomblob(2000) FROM n;");
  makeDatabase(root / "r.db", "CREATE TABLE t(id INTEGER PRIMARY KEY, v); INSERT INTO t VALUES(1, 'x');");
  const std::vector<std::string> requests = {
      request({{"type", "db.open"}, {"id", 1}, {"leftPath", root / "l.db"}, {"rightPath", root / "r.db"}}),
      request({{"type", "db.applySync"}, {"id", 2}, {"direction", "rightToLeft"}})};
  DriverLimits limits;
  limits.temporaryFolder = temporary;

  // How long a whole sync takes here, to spread the kills over it.
  std::filesystem::copy_file(root / "pristine.db", root / "l.db");
  const auto start = std::chrono::steady_clock::now();
  testing::DriverRun whole = runDriver(root, requests, limits);
  const auto duration = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(replyWithId(whole, 2).value("type", ""), "syncApplied") << replyWithId(whole, 2).dump();

  constexpr int kRounds = 12;
  for (int round = 0; round < kRounds; ++round) {
    std::filesystem::copy_file(root / "pristine.db", root / "l.db", std::filesystem::copy_options::overwrite_existing);
    // Round 0 kills after 0 ms and round 11 after eleven twelfths of the measured time: for a sync
    // of 600 ms the steps are 0, 50, 100 and so on up to 550.
    limits.killAfter = std::chrono::duration_cast<std::chrono::milliseconds>(duration * round / kRounds);
    runDriver(root, requests, limits);
    // Otherwise the cleaning run that follows would be killed as well.
    limits.killAfter.reset();
    runDriver(root, {}, limits);  // the next start cleans up after the killed one
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
      const std::string name = entry.path().filename();
      EXPECT_EQ(name.find(".zt_tmp"), std::string::npos) << "round " << round << ": " << name;
      // A backup holds l.db as it was before the sync, so all 3000 rows must be there. A round
      // killed before its backup was made may leave none, which is accepted.
      if (name.starts_with("l.db.bak_")) {
        EXPECT_EQ(rowsOf(entry.path()), kRows) << "round " << round << ": " << name;
      }
    }
  }
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(temporary))
    left.push_back(entry.path().lexically_relative(temporary));
  EXPECT_EQ(left, std::vector<std::string>());
}

}  // namespace
}  // namespace zt::app
