// db.open counts and probes every object of both databases; an object that never ends (a
// view over an endless recursive query) must cost at most its time budget, be reported
// with its count unknown and a reason, and leave every other object as usual.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/sqlite_diff/sqlite_fixture.h"

namespace zt::sqlite {
namespace {

using testing::ScratchFolder;
using testing::makeDatabase;

const std::string kEndless =
    "CREATE VIEW endless AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT i FROM n;";

Json itemNamed(const Json& opened, const std::string& name) {
  for (const Json& item : opened.value("items", Json::array()))
    if (item.value("left", Json()) == name || item.value("right", Json()) == name) return item;
  return nullptr;
}

TEST(OpenBudget, AnEndlessObjectIsReportedUnknownNotWaitedFor) {
  ScratchFolder folder;
  makeDatabase(folder.path("l.db"), "CREATE TABLE t(x); INSERT INTO t VALUES(1),(2);" + kEndless +
                                        "CREATE VIEW endless_left AS SELECT * FROM endless;");
  // On the right the endless view only shows in the probe: its count stops in time too,
  // while a cheap count with a slow probe stops in the probe.
  makeDatabase(folder.path("r.db"), "CREATE TABLE t(x); INSERT INTO t VALUES(1),(2);" + kEndless);
  SqliteEngine engine;
  engine.setObjectBudget(std::chrono::milliseconds(200));
  const auto start = std::chrono::steady_clock::now();
  Json opened = engine.open(folder.path("l.db"), folder.path("r.db"));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(opened.value("kind", ""), "ok") << opened.dump();
  EXPECT_LT(elapsed, std::chrono::seconds(5));  // three endless counts at 0.2 s each, not forever

  struct Case {
    std::string name;
    Json expected;
  };
  const std::vector<Case> cases = {
      {"t", {{"kind", "table"}, {"left", "t"}, {"right", "t"}, {"status", "same"}, {"records", {2, 2}}}},
      {"endless",
       {{"kind", "view"}, {"left", "endless"}, {"right", "endless"}, {"status", "unavailable"},
        {"records", {nullptr, nullptr}}, {"reason", "counting rows stopped after 0.2 s"}}},
      {"endless_left",
       {{"kind", "view"}, {"left", "endless_left"}, {"right", nullptr}, {"status", "leftOnly"},
        {"records", {nullptr, nullptr}}, {"reason", "counting rows stopped after 0.2 s"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(itemNamed(opened, c.name), c.expected) << c.name;
  // The session is usable: the ordinary table compares as before.
  EXPECT_EQ(engine.compareTable("t", "t", {})["counts"].value("same", -1), 2);
}

TEST(OpenBudget, TheCancelFlagStopsTheCountingAtOnce) {
  ScratchFolder folder;
  makeDatabase(folder.path("l.db"), kEndless);
  makeDatabase(folder.path("r.db"), kEndless);
  SqliteEngine engine;
  engine.setObjectBudget(std::chrono::minutes(10));
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    engine.requestCancel();
  });
  const auto start = std::chrono::steady_clock::now();
  Json opened = engine.open(folder.path("l.db"), folder.path("r.db"));
  canceller.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  EXPECT_EQ(itemNamed(opened, "endless").value("records", Json()), Json::array({nullptr, nullptr})) << opened.dump();
}

}  // namespace
}  // namespace zt::sqlite
