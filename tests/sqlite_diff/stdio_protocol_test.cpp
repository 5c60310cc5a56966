// The SQLite commands through the stdio driver, as the page sends them: every command
// answers once with its reply type, failures with their codes. Skipped when the zentrel
// executable has not been built next to the tests.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/sqlite_diff/sqlite_fixture.h"

namespace zt::sqlite {
namespace {

using testing::ScratchFolder;
using testing::makeDatabase;

// Runs the built executable as a separate process and compares its replies with the expected ones,
// one by one. The executable is found relative to the test binary: a test at /b/tests/x leads to
// /b/bin/zentrel. The requests are written to a file and fed to a single run, so an open pair or
// an active comparison carries over from one request to the next. The replies are then read back
// line by line and matched to the requests by position.
std::filesystem::path driverPath() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return self.parent_path().parent_path() / "bin" / "zentrel";
}

// Runs the driver over the request lines; returns each reply line parsed.
std::vector<Json> runDriver(const ScratchFolder& folder, const std::vector<std::string>& requests) {
  const std::string input = folder.path("requests.txt");
  const std::string output = folder.path("replies.txt");
  std::ofstream requestFile(input);
  for (const std::string& request : requests) requestFile << request << "\n";
  // Closing flushes the requests to disk; the driver started below could otherwise read an
  // incomplete file.
  requestFile.close();
  // Single quotes keep the shell from splitting paths that contain spaces.
  const std::string command = "'" + driverPath().string() + "' --stdio < '" + input + "' > '" + output + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::vector<Json> replies;
  std::ifstream replyFile(output);
  for (std::string line; std::getline(replyFile, line);) replies.push_back(Json::parse(line));
  return replies;
}

struct Exchange {
  std::string request;
  Json expected;  // compared after dropping volatile members ("elapsedMs")
};

TEST(StdioProtocol, SqliteCommands) {
  // The check comes first, so a skipped run creates no folder or databases.
  if (!std::filesystem::exists(driverPath())) GTEST_SKIP() << "zentrel not built at " << driverPath();
  ScratchFolder folder;
  // Row 1 is equal on both sides and row 2 differs in v, which gives the counts of one same and
  // one changed below.
  makeDatabase(folder.path("l.db"), "CREATE TABLE t(id INTEGER PRIMARY KEY, v); INSERT INTO t VALUES(1,'a'),(2,'b');");
  makeDatabase(folder.path("r.db"), "CREATE TABLE t(id INTEGER PRIMARY KEY, v); INSERT INTO t VALUES(1,'a'),(2,'c');");
  const std::string left = folder.path("l.db");
  const std::string right = folder.path("r.db");
  const std::string missing = folder.path("missing.db");
  // The order matters. Requests 1 and 2 need a driver with nothing open, and 7 pages through the
  // comparison made by 6. Request 8 fails and also ends that comparison, so 9 gets the same error
  // as 1. A failed db.open still answers with type "opened" and carries the error inside its
  // result. In diffCols, 1 is the zero-based position of v.
  const std::vector<Exchange> exchanges = {
      {R"({"type":"table.page","id":1})",
       {{"type", "error"}, {"id", 1}, {"code", "TABLE_PAGE_FAILED"}, {"message", "No active table comparison."}}},
      {R"({"type":"table.compare","id":2,"left":"t","right":"t"})",
       {{"type", "error"}, {"id", 2}, {"code", "TABLE_COMPARE_FAILED"}, {"message", "No databases currently opened."}}},
      {Json{{"type", "db.open"}, {"id", 3}, {"leftPath", missing}, {"rightPath", right}}.dump(),
       {{"type", "opened"},
        {"id", 3},
        {"result",
         {{"kind", "error"},
          {"code", "FILE_NOT_FOUND"},
          {"message", "Left database file not found: " + missing},
          {"prompts", Json::array()}}}}},
      {Json{{"type", "db.open"}, {"id", 4}, {"leftPath", left}, {"rightPath", right}}.dump(),
       Json::parse(R"({"type":"opened","id":4,"result":{"kind":"ok","formats":{"left":"sqlite","right":"sqlite"},
         "crossType":false,"prompts":[],"items":[{"kind":"table","left":"t","right":"t","status":"different",
         "records":[2,2],"structure":false,"data":true}]}})")},
      {R"({"type":"db.structure","id":5,"left":"t","right":"x"})", {{"type", "structure"}, {"id", 5}, {"diff", nullptr}}},
      {R"({"type":"table.compare","id":6,"left":"t","right":"t"})",
       Json::parse(R"({"type":"tableCompared","id":6,"summary":{"leftTable":"t","rightTable":"t","columns":["id","v"],
         "primaryKey":["id"],"totalRows":2,"counts":{"same":1,"changed":1,"leftOnly":0,"rightOnly":0}}})")},
      {R"({"type":"table.page","id":7,"filter":"changed","limit":1})",
       Json::parse(R"({"type":"tablePage","id":7,"page":{"offset":0,"limit":1,"filter":"changed","totalFiltered":1,
         "columns":["id","v"],"rows":[{"seq":2,"status":"changed","diffCols":[1],"left":[2,"b"],"right":[2,"c"]}]}})")},
      {R"({"type":"table.compare","id":8,"left":"T","right":"t"})",
       {{"type", "error"}, {"id", 8}, {"code", "TABLE_COMPARE_FAILED"}, {"message", "Table not found in opened databases."}}},
      {R"({"type":"table.page","id":9})",
       {{"type", "error"}, {"id", 9}, {"code", "TABLE_PAGE_FAILED"}, {"message", "No active table comparison."}}},
  };
  std::vector<std::string> requests;
  for (const Exchange& exchange : exchanges) requests.push_back(exchange.request);
  std::vector<Json> replies = runDriver(folder, requests);
  // Replies are paired with requests by index, so a missing or extra one must stop the test before
  // the loop.
  ASSERT_EQ(replies.size(), exchanges.size());
  for (std::size_t index = 0; index < replies.size(); ++index) {
    Json reply = replies[index];
    // The elapsed time changes from run to run and is removed before the exact comparison.
    if (reply.contains("summary")) reply["summary"].erase("elapsedMs");
    EXPECT_EQ(reply, exchanges[index].expected) << exchanges[index].request;
  }
}

}  // namespace
}  // namespace zt::sqlite
