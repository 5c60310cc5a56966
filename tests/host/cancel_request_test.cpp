// The "cancel" request through the request road, as the page and the stdio driver send it:
// answered at once, it stops the long command the worker runs, which answers "Cancelled."
// and leaves nothing behind, and the next request is answered as usual.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/request_road.h"
#include "platform/private_temp_dir.h"
#include "tests/host/temp_folder.h"
#include "tests/support/test_system.h"

namespace zt::app {
namespace {

// The replies the road posts, waited for by id.
class Replies {
 public:
  void post(std::string text) {
    Json reply = Json::parse(text);
    std::lock_guard<std::mutex> lock(mutex);
    replies.push_back(std::move(reply));
    arrived.notify_all();
  }
  Json waitFor(const Json& id) {
    std::unique_lock<std::mutex> lock(mutex);
    Json found;
    arrived.wait_for(lock, std::chrono::seconds(120), [&] {
      for (const Json& reply : replies)
        if (reply.value("id", Json()) == id && reply.value("type", "") != "progress") {
          found = reply;
          return true;
        }
      return false;
    });
    return found;
  }

 private:
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<Json> replies;
};

void runSql(const std::filesystem::path& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.string().c_str(), &db), SQLITE_OK);
  char* message = nullptr;
  const int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  const std::string text = message ? message : "";
  sqlite3_free(message);
  sqlite3_close(db);
  ASSERT_EQ(result, SQLITE_OK) << text;
}

void writeText(const std::filesystem::path& path, const std::function<void(std::ofstream&)>& write) {
  std::ofstream out(path, std::ios::binary);
  write(out);
}

// Files whose one long command takes seconds, and a small pair for the request after it.
struct LongCommand {
  const char* name;
  std::function<void(const std::filesystem::path& folder)> makeFiles;
  std::vector<Json> setUp;  // answered before the long command
  Json longCommand;
  std::string failureCode;          // of the long command's reply; empty: a result with "kind" "error"
  std::vector<Json> after;          // each must succeed once the long command was cancelled
};

Json request(const std::string& type, int id, Json members = Json::object()) {
  members["type"] = type;
  members["id"] = id;
  return members;
}

// Two equal CSV files of two million rows, in reverse key order, and a small changed pair.
void makeCsvFiles(const std::filesystem::path& at) {
  for (const char* name : {"left.csv", "right.csv"})
    writeText(at / name, [&](std::ofstream& out) {
      out << "id,v\n";
      for (int row = 2000000; row > 0; --row) out << row << ",v" << (row % 977) << "\n";
    });
  writeText(at / "small_left.csv", [](std::ofstream& out) { out << "id,v\n1,a\n"; });
  writeText(at / "small_right.csv", [](std::ofstream& out) { out << "id,v\n1,b\n"; });
}

std::vector<LongCommand> longCommands(const std::filesystem::path& folder) {
  const auto path = [&](const char* name) { return (folder / name).string(); };
  return {
      {"table.compare of SQLite tables",
       [](const std::filesystem::path& at) {
         runSql(at / "left.db",
                "CREATE TABLE big(id INTEGER PRIMARY KEY, v TEXT);"
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500000)"
                " INSERT INTO big SELECT i, 'value ' || i FROM n;"
                "CREATE TABLE small(id INTEGER PRIMARY KEY, v TEXT); INSERT INTO small VALUES (1, 'a'), (2, 'b');");
         std::filesystem::copy_file(at / "left.db", at / "right.db");
         runSql(at / "right.db", "UPDATE small SET v = 'B' WHERE id = 2;");
       },
       {request("db.open", 1, {{"leftPath", path("left.db")}, {"rightPath", path("right.db")}})},
       request("table.compare", 2, {{"left", "big"}, {"right", "big"}}),
       "TABLE_COMPARE_FAILED",
       {request("table.compare", 4, {{"left", "small"}, {"right", "small"}})}},
      {"keyed table.compare of CSV files",
       makeCsvFiles,
       {request("db.open", 1, {{"leftPath", path("left.csv")}, {"rightPath", path("right.csv")}})},
       request("table.compare", 2, {{"left", "data"}, {"right", "data"}, {"keyColumns", {"id"}}}),
       "TABLE_COMPARE_FAILED",
       {request("db.open", 4, {{"leftPath", path("small_left.csv")}, {"rightPath", path("small_right.csv")}}),
        request("table.compare", 5, {{"left", "data"}, {"right", "data"}, {"keyColumns", {"id"}}})}},
      {"db.open counting a slow view",
       [](const std::filesystem::path& at) {
         for (const char* name : {"left.db", "right.db"})
           runSql(at / name,
                  "CREATE VIEW slow AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000000)"
                  " SELECT i FROM n; CREATE TABLE small(id INTEGER PRIMARY KEY);");
         runSql(at / "small_left.db", "CREATE TABLE t(id INTEGER PRIMARY KEY);");
         runSql(at / "small_right.db", "CREATE TABLE t(id INTEGER PRIMARY KEY);");
       },
       {},
       request("db.open", 2, {{"leftPath", path("left.db")}, {"rightPath", path("right.db")}}),
       "",
       {request("db.open", 4, {{"leftPath", path("small_left.db")}, {"rightPath", path("small_right.db")}})}},
      {"db.open of CSV files, read and probed row by row",
       makeCsvFiles,
       {},
       request("db.open", 2, {{"leftPath", path("left.csv")}, {"rightPath", path("right.csv")}}),
       "",
       {request("db.open", 4, {{"leftPath", path("small_left.csv")}, {"rightPath", path("small_right.csv")}}),
        request("table.compare", 5, {{"left", "data"}, {"right", "data"}})}},
      {"json.open of large documents",
       [](const std::filesystem::path& at) {
         writeText(at / "left.json", [](std::ofstream& out) {
           out << "[";
           for (int row = 0; row < 1500000; ++row) out << (row ? "," : "") << R"({"id":)" << row << R"(,"v":"x"})";
           out << "]";
         });
         std::filesystem::copy_file(at / "left.json", at / "right.json");
         writeText(at / "small_left.json", [](std::ofstream& out) { out << R"({"a":1})"; });
         writeText(at / "small_right.json", [](std::ofstream& out) { out << R"({"a":2})"; });
       },
       {},
       request("json.open", 2, {{"leftPath", path("left.json")}, {"rightPath", path("right.json")}}),
       "",
       {request("json.open", 4, {{"leftPath", path("small_left.json")}, {"rightPath", path("small_right.json")}})}},
  };
}

bool succeeded(const Json& reply) {
  if (reply.value("type", "") == "error") return false;
  const Json* result = reply.contains("result") ? &reply["result"] : nullptr;
  return !(result && result->is_object() && result->value("kind", "") == "error");
}

TEST(CancelRequest, StopsTheRunningLongCommandWhichLeavesNothingAndTheNextRequestSucceeds) {
  TempFolder temp;
  // The SQLite engine's scratch folder is made under the system's temporary folder: it must
  // hold no file afterwards.
  const std::filesystem::path scratch = temp.path() / "tmp";
  std::filesystem::create_directories(scratch);
  zt::testing::setEnvironment(zt::testing::kTemporaryFolderVariable, scratch.string());
  // The DuckDB runtime is looked for in the working folder too (on Linux; Windows looks
  // beside the executable, where the build puts it).
  std::filesystem::current_path(ZT_DUCKDB_RUNTIME_FOLDER);

  for (const LongCommand& command : longCommands(temp.path())) {
    SCOPED_TRACE(command.name);
    for (const auto& entry : std::filesystem::directory_iterator(temp.path()))
      if (entry.path() != scratch) std::filesystem::remove_all(entry.path());
    command.makeFiles(temp.path());
    if (::testing::Test::HasFatalFailure()) return;

    Replies replies;
    RequestRoad road(LaunchOptions{}, [&](std::string text) { replies.post(std::move(text)); }, WindowActions{});
    for (const Json& setUp : command.setUp) {
      road.receive(setUp.dump());
      ASSERT_TRUE(succeeded(replies.waitFor(setUp["id"]))) << setUp;
    }
    // Nothing runs yet: a cancel then stops nothing.
    road.receive(request("cancel", 90).dump());
    EXPECT_EQ(replies.waitFor(90), (Json{{"type", "cancelRequested"}, {"id", 90}, {"running", false}}));

    road.receive(command.longCommand.dump());
    // Answered at once, so this loop runs while the long command does.
    bool stopped = false;
    for (int attempt = 100; attempt < 2100 && !stopped; ++attempt) {
      road.receive(request("cancel", attempt).dump());
      stopped = replies.waitFor(attempt).value("running", false);
      if (!stopped) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(stopped) << "the long command was never seen running";

    const Json reply = replies.waitFor(2);
    if (command.failureCode.empty()) {
      // db.open names its text "message", json.open "error".
      EXPECT_EQ(reply["result"]["kind"], "error") << reply;
      EXPECT_EQ(reply["result"].value("message", reply["result"].value("error", "")), "Cancelled.") << reply;
    } else {
      EXPECT_EQ(reply["code"], command.failureCode) << reply;
      EXPECT_EQ(reply["message"], "Cancelled.") << reply;
      // No comparison is left to page through.
      road.receive(request("table.page", 3).dump());
      EXPECT_EQ(replies.waitFor(3)["code"], "TABLE_PAGE_FAILED");
    }
    // The folder's own lock file is all that may stay.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch))
      EXPECT_TRUE(!entry.is_regular_file() || entry.path().filename() == platform::kPrivateFolderLock) << entry.path();

    for (const Json& next : command.after) {
      road.receive(next.dump());
      const Json answer = replies.waitFor(next["id"]);
      EXPECT_TRUE(succeeded(answer)) << answer;
    }
  }
}

}  // namespace
}  // namespace zt::app
