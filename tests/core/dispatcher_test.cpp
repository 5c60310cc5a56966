#include "core/dispatcher.h"

#include <gtest/gtest.h>

namespace zt::core {
namespace {

Json ask(Dispatcher& dispatcher, const std::string& text) {
  return Json::parse(dispatcher.handleRequest(text, {}));
}

struct EnvelopeCase {
  std::string request;
  std::string code;  // "" for a success reply
  Json id;
  std::string message;  // checked when not empty (prefix)
};

TEST(Dispatcher, EnvelopeFailuresAndIdEcho) {
  const std::vector<EnvelopeCase> cases = {
      {"", "INVALID_JSON", nullptr, "Invalid JSON request: "},
      {"{", "INVALID_JSON", nullptr, "Invalid JSON request: "},
      {R"({"type":"ping"} x)", "INVALID_JSON", nullptr, "Invalid JSON request: "},
      {R"({"type":"ping",})", "INVALID_JSON", nullptr, ""},
      {"[1,2,3]", "INVALID_REQUEST", nullptr, "Request must be an object with a string 'type' field."},
      {R"("ping")", "INVALID_REQUEST", nullptr, "Request must be an object with a string 'type' field."},
      {R"({"id":7})", "INVALID_REQUEST", 7, "Request must be an object with a string 'type' field."},
      {R"({"id":7,"type":3})", "INVALID_REQUEST", 7, ""},
      {R"({"id":7,"type":"Ping"})", "UNKNOWN_COMMAND", 7, "Unsupported command type: Ping"},
      {R"({"id":1,"type":"openExternal"})", "UNKNOWN_COMMAND", 1, "Unsupported command type: openExternal"},
      {R"({"id":1,"type":"fs.read"})", "UNKNOWN_COMMAND", 1, ""},
      {R"({"id":2,"type":"db.open","leftPath":"a"})", "INVALID_PARAMS", 2,
       "db.open requires string 'leftPath' and 'rightPath'."},
      {R"({"id":2,"type":"db.structure","left":1,"right":"b"})", "INVALID_PARAMS", 2,
       "db.structure requires string 'left' and 'right' table names."},
      {R"({"id":2,"type":"table.compare","left":"a"})", "INVALID_PARAMS", 2,
       "table.compare requires string 'left' and 'right' table names."},
      {R"({"id":2,"type":"json.open","rightPath":"b"})", "INVALID_PARAMS", 2,
       "json.open requires string 'leftPath' and 'rightPath'."},
      {R"({"id":3,"type":"table.page","limit":"10"})", "INVALID_PARAMS", 3, "table.page parameter 'limit'"},
      {R"({"id":3,"type":"db.applySync","includeDrops":1})", "INVALID_PARAMS", 3,
       "db.applySync parameter 'includeDrops'"},
      {R"({"id":3,"type":"db.migrationSql","direction":false})", "INVALID_PARAMS", 3,
       "db.migrationSql parameter 'direction'"},
      {R"({"type":"ping"})", "", nullptr, ""},
      {R"({"type":"ping","id":"s"})", "", "s", ""},
      {R"({"type":"ping","id":{"k":[1,2]}})", "", Json{{"k", {1, 2}}}, ""},
      {R"({"type":"ping","id":[true,null]})", "", Json::array({true, nullptr}), ""},
      {R"({"type":"ping","id":-2.5})", "", -2.5, ""},
  };
  Dispatcher dispatcher;
  for (const EnvelopeCase& c : cases) {
    SCOPED_TRACE(c.request);
    Json reply = ask(dispatcher, c.request);
    EXPECT_EQ(reply["id"], c.id);
    if (c.code.empty()) {
      EXPECT_NE(reply["type"], "error");
      continue;
    }
    EXPECT_EQ(reply.size(), 4u);
    EXPECT_EQ(reply["type"], "error");
    EXPECT_EQ(reply["code"], c.code);
    EXPECT_EQ(reply["message"].get<std::string>().rfind(c.message, 0), 0u) << reply["message"];
  }
}

TEST(Dispatcher, PingTextIsExact) {
  Dispatcher dispatcher;
  EXPECT_EQ(dispatcher.handleRequest(R"({"type":"ping","id":7})", {}),
            R"({"engine":"cpp-native","id":7,"type":"pong","version":"0.1.0"})");
}

TEST(Dispatcher, AppInfoNamesPlatformAndCapabilitiesInOrder) {
  Dispatcher dispatcher;
  Json reply = ask(dispatcher, R"({"type":"getAppInfo","id":1})");
  EXPECT_EQ(reply["type"], "appInfo");
  EXPECT_EQ(reply["platform"], "linux-x64");
  EXPECT_EQ(reply["version"], "0.1.0");
  ASSERT_EQ(reply["capabilities"].size(), 22u);
  EXPECT_EQ(reply["capabilities"][0], "ping");
  EXPECT_EQ(reply["capabilities"][4], "db.open");
  EXPECT_EQ(reply["capabilities"][21], "getLaunchFiles");
}

TEST(Dispatcher, DbOpenChoosesEngineByExtensionBeforeOpening) {
  struct Case {
    std::string left, right;
    DbEngineKind engine;
  };
  const std::vector<Case> cases = {
      {"a.csv", "b.sqlite", DbEngineKind::Sqlite},
      {"/x/A.PARQUET", "/y/b.tsv", DbEngineKind::Columnar},
      {"a.duckdb", "b.ddb", DbEngineKind::Columnar},
      {"a.pq", "b", DbEngineKind::Sqlite},
      {"a.db", "b.db", DbEngineKind::Sqlite},
  };
  for (const Case& c : cases) {
    Dispatcher dispatcher;
    EXPECT_EQ(dispatcher.activeEngine(), DbEngineKind::None);
    Json request{{"type", "db.open"}, {"id", 1}, {"leftPath", c.left}, {"rightPath", c.right}};
    Json reply = ask(dispatcher, request.dump());
    EXPECT_EQ(reply["type"], "opened") << c.left;
    // The open fails (the files do not exist) but the chosen engine stays active.
    EXPECT_EQ(dispatcher.activeEngine(), c.engine) << c.left << " " << c.right;
  }
}

}  // namespace
}  // namespace zt::core
