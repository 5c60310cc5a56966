// The columnar commands as the page sends them, through the program's stdio driver: the
// runtime found next to the executable, or reported missing while everything else works.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "columnar_fixture.h"
#include "protocol/protocol.h"
#include "tests/support/test_system.h"

namespace zt::columnar {
namespace {

using testing::TempFolder;

// Single quotes keep the shell from interpreting anything between them, so only a quote inside the
// text needs care: it ends the string, adds an escaped quote and starts a new string. The name
// right's.csv becomes 'right'\''s.csv', and empty text becomes '' and still counts as one
// argument.
std::string shellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// One running `zentrel --stdio`; each request waits for its one reply line.
class Driver {
 public:
  // Both paths have to be absolute. The shell resolves them after its cd, while ask() opens the
  // reply file from the test's own current folder.
  Driver(const std::filesystem::path& executable, const std::filesystem::path& workingFolder)
      : output(workingFolder / "replies.txt") {
    // exec replaces the shell with the program, so the process that pclose waits for is the
    // program itself.
    const std::string command = "cd " + shellQuote(workingFolder.string()) + " && exec " +
                                shellQuote(executable.string()) + " --stdio > " + shellQuote(output.string());
    // popen opens a pipe in one direction only. Requests go through it, and replies have to come
    // back through the redirected file.
    input = popen(command.c_str(), "w");
  }
  // Closing the pipe gives the program end of input, and pclose then waits until it has exited.
  // The tests declare the driver after the TempFolder, so it is destroyed first and the program
  // has ended before the folder object goes.
  ~Driver() {
    if (input) pclose(input);
  }
  // A copy would hold the same stream, and both destructors would close it.
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  // Sends the request as one line, then polls the reply file until it has as many lines as
  // requests were sent; the third request waits for three lines and parses lines[2]. This relies
  // on exactly one line per request, in order, since a surplus line would shift every later reply.
  // A driver that failed to start or a timeout gives a JSON string instead of a reply object.
  Json ask(const Json& request) {
    if (!input) return Json("driver not started");
    const std::string line = request.dump() + "\n";
    fwrite(line.data(), 1, line.size(), input);
    // The stream is buffered: without the flush the request could stay in this process while the
    // loop below waits out its 60 seconds.
    fflush(input);
    ++expectedLines;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      // The file is opened afresh in each round, so the lines are counted from its start. Until
      // the shell has created it the open fails, the list stays empty and polling goes on.
      std::ifstream in(output);
      std::vector<std::string> lines;
      for (std::string text; std::getline(in, text);) lines.push_back(text);
      if (lines.size() >= expectedLines) return Json::parse(lines[expectedLines - 1]);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Json("no reply");
  }

 private:
  std::filesystem::path output;
  // Stays null when popen fails, which both ask() and the destructor check.
  FILE* input = nullptr;
  // Requests sent so far, which is also the one-based line number of the newest reply.
  std::size_t expectedLines = 0;
};

Json openRequest(int id, const std::string& left, const std::string& right) {
  return Json{{"type", "db.open"}, {"id", id}, {"leftPath", left}, {"rightPath", right}};
}

// One process serves the whole test: it first fails to open for want of the library, still answers
// other requests, and then opens the same files once the library is there.
TEST(ColumnarStdio, MissingRuntimeLeavesTheRestWorkingAndIsFoundWithoutRestart) {
  TempFolder folder;
  testing::FixtureWriter writer;
  const std::string csv = folder.file("l.csv");
  writer.csv(csv, "SELECT 1 AS n");
  const std::filesystem::path application = folder.path / "app";
  // Kept apart from the application folder, so the library put there later is not in the program's
  // current folder.
  const std::filesystem::path working = folder.path / "work";
  std::filesystem::create_directories(application);
  std::filesystem::create_directories(working);
  std::filesystem::copy_file(ZT_EXECUTABLE, application / "zentrel");

  Driver driver(application / "zentrel", working);
  EXPECT_EQ(driver.ask(openRequest(1, csv, csv)),
            (Json{{"type", "opened"},
                  {"id", 1},
                  {"result",
                   {{"kind", "error"}, {"code", "DUCKDB_MISSING"}, {"message", kDuckDbNotFoundMessage},
                    {"prompts", Json::array()}}}}));
  EXPECT_EQ(driver.ask(Json{{"type", "ping"}, {"id", 2}})["type"], "pong");
  // No comparison has run, so the page request gets its own error and not the one about the
  // runtime.
  const Json page = driver.ask(Json{{"type", "table.page"}, {"id", 3}});
  EXPECT_EQ(page["code"], "TABLE_PAGE_FAILED");
  EXPECT_EQ(page["message"], "No active DuckDB table diff.");

  zt::testing::linkOrCopy(std::filesystem::path(ZT_DUCKDB_RUNTIME_FOLDER) / kDuckDbLibraryName, application / kDuckDbLibraryName);
  const Json opened = driver.ask(openRequest(4, csv, csv));
  EXPECT_EQ(opened["result"]["kind"], "ok") << opened.dump();
}

TEST(ColumnarStdio, OpenStructureCompareAndPageThroughTheProtocol) {
  TempFolder folder;
  testing::FixtureWriter writer;
  // The space and the quote in the names check that such paths survive the JSON requests.
  const std::string left = folder.file("left side.parquet");
  const std::string right = folder.file("right's.csv");
  writer.parquet(left, "SELECT range AS id, 'v' || range AS s FROM range(4)");
  writer.csv(right, "SELECT range AS id, CASE WHEN range = 2 THEN 'x' ELSE 'v' || range END AS s FROM range(5)");

  Driver driver(ZT_EXECUTABLE, folder.path);
  const Json opened = driver.ask(openRequest(1, left, right));
  // The columns agree but the rows do not, hence structure false beside data true and status
  // different.
  EXPECT_EQ(opened, (Json{{"type", "opened"},
                          {"id", 1},
                          {"result",
                           {{"kind", "ok"},
                            {"formats", {{"left", "parquet"}, {"right", "csv"}}},
                            {"crossType", true},
                            {"items",
                             {{{"kind", "table"}, {"left", "data"}, {"right", "data"}, {"status", "different"},
                               {"records", {4, 5}}, {"structure", false}, {"data", true}}}},
                            {"prompts", Json::array()}}}}));

  const Json structure = driver.ask(Json{{"type", "db.structure"}, {"id", 2}, {"left", "data"}, {"right", "data"}});
  EXPECT_EQ(structure["type"], "structure");
  EXPECT_EQ(structure["diff"]["differs"], false);
  EXPECT_EQ(structure["diff"]["crossType"], true);
  // An unknown table gives a null diff in an ordinary structure reply, not an error.
  EXPECT_EQ(driver.ask(Json{{"type", "db.structure"}, {"id", 3}, {"left", "nope"}, {"right", "data"}}),
            (Json{{"type", "structure"}, {"id", 3}, {"diff", nullptr}}));

  const Json compared = driver.ask(Json{{"type", "table.compare"}, {"id", 4}, {"left", "data"}, {"right", "data"}});
  EXPECT_EQ(compared["type"], "tableCompared");
  // Ids 0, 1 and 3 agree, id 2 has v2 against x, and id 4 exists only on the right.
  EXPECT_EQ(compared["summary"]["counts"], (Json{{"same", 3}, {"changed", 1}, {"leftOnly", 0}, {"rightOnly", 1}}));

  const Json page = driver.ask(Json{{"type", "table.page"}, {"id", 5}, {"filter", "diffOnly"}});
  // The request names no offset or limit, so 0 and 200 are defaults. seq numbers rows from 1
  // before filtering, so the two rows kept are 3 and 5, while diffCols counts columns from 0, so 1
  // means s.
  EXPECT_EQ(page, (Json{{"type", "tablePage"},
                        {"id", 5},
                        {"page",
                         {{"offset", 0},
                          {"limit", 200},
                          {"filter", "diffOnly"},
                          {"totalFiltered", 2},
                          {"columns", {"id", "s"}},
                          {"rows",
                           {{{"seq", 3}, {"status", "changed"}, {"diffCols", {1}}, {"left", {"2", "v2"}}, {"right", {"2", "x"}}},
                            {{"seq", 5}, {"status", "rightOnly"}, {"diffCols", Json::array()}, {"left", nullptr},
                             {"right", {"4", "v4"}}}}}}}}));

  // Table names match by exact case. The failed comparison also drops the earlier result, as the
  // page request after it shows.
  const Json failed = driver.ask(Json{{"type", "table.compare"}, {"id", 6}, {"left", "data"}, {"right", "DATA"}});
  EXPECT_EQ(failed, (Json{{"type", "error"}, {"id", 6}, {"code", "TABLE_COMPARE_FAILED"}, {"message", "Table not found."}}));
  EXPECT_EQ(driver.ask(Json{{"type", "table.page"}, {"id", 7}})["message"], "No active DuckDB table diff.");

  // A failed open leaves no session behind, not even the one that was open before.
  const Json missing = driver.ask(openRequest(8, folder.file("none.csv"), right));
  EXPECT_EQ(missing["result"]["code"], "FILE_NOT_FOUND");
  EXPECT_EQ(driver.ask(Json{{"type", "table.compare"}, {"id", 9}, {"left", "data"}, {"right", "data"}})["message"],
            "No DuckDB/Parquet/CSV session opened.");
}

}  // namespace
}  // namespace zt::columnar
