/*
 * Sends JSON request text to Dispatcher::handleRequest and checks the replies. The cases separate
 * three stages: the text must parse to an object with a string type, the type must be a command
 * this dispatcher can serve, and the parameters must have the right types; a failure at each stage
 * has its own error code. The command table is checked both through getAppInfo and directly, and
 * the last test follows how db.open picks an engine from the two file names.
 */
#include "core/dispatcher.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>
#include <vector>

#include "protocol/app_version.h"
#include "platform/platform_info.h"

namespace zt::core {
namespace {

// The reply is parsed back so tests compare members rather than text; a reply that is not JSON
// makes parse throw and fails the test.
Json ask(Dispatcher& dispatcher, const std::string& text) {
  return Json::parse(dispatcher.handleRequest(text, {}));
}

// One request and the envelope it must get back. id is Json, not a number, because a reply repeats
// whatever value the request carried, objects and arrays included.
struct EnvelopeCase {
  std::string request;
  std::string code;  // "" for a success reply
  Json id;
  std::string message;  // checked when not empty (prefix)
};

TEST(Dispatcher, EnvelopeFailuresAndIdEcho) {
  // Text that does not parse has no readable id, so the reply's id is null, while an object
  // without a sound type still gets its 7 back. Types match by exact case: Ping is unknown.
  // openExternal and fs.read are in the command table but need a bridge, which this dispatcher
  // lacks. For db.copyRows an empty rows array is a valid parameter, so that request fails later,
  // with COPY_ROWS_FAILED, whereas 1.5 is refused as a row number.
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
      {R"({"id":3,"type":"table.compare","left":"a","right":"a","numericTolerance":-0.1})", "INVALID_PARAMS", 3,
       "table.compare parameter 'numericTolerance' must be a finite number of at least 0."},
      {R"({"id":3,"type":"table.compare","left":"a","right":"a","numericTolerance":"0.1"})", "INVALID_PARAMS", 3,
       "table.compare parameter 'numericTolerance'"},
      {R"({"id":3,"type":"table.compare","left":"a","right":"a","columns":"some"})", "INVALID_PARAMS", 3,
       "table.compare parameter 'columns'"},
      {R"({"id":3,"type":"table.compare","left":"a","right":"a","ignoreColumns":["x",1]})", "INVALID_PARAMS", 3,
       "table.compare parameter 'ignoreColumns' must be an array of strings."},
      {R"({"id":3,"type":"table.compare","left":"a","right":"a","keyColumns":"id"})", "INVALID_PARAMS", 3,
       "table.compare parameter 'keyColumns'"},
      {R"({"id":3,"type":"db.copyRows","table":"t","rows":[1]})", "INVALID_PARAMS", 3,
       "db.copyRows requires string 'direction' and 'table'."},
      {R"({"id":3,"type":"db.copyRows","direction":"up","table":"t","rows":[1]})", "INVALID_PARAMS", 3,
       "db.copyRows parameter 'direction' must be \"leftToRight\" or \"rightToLeft\"."},
      {R"({"id":3,"type":"db.copyRows","direction":"leftToRight","table":"t","rows":[1.5]})", "INVALID_PARAMS", 3,
       "db.copyRows parameter 'rows' must be an array of row numbers."},
      {R"({"id":3,"type":"db.copyRows","direction":"leftToRight","table":"t"})", "INVALID_PARAMS", 3,
       "db.copyRows requires array 'rows'."},
      {R"({"id":3,"type":"db.copyRows","direction":"leftToRight","table":"t","rows":[]})", "COPY_ROWS_FAILED", 3,
       "No databases currently opened."},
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
  // One dispatcher without a bridge answers the whole list, so a refused request must not disturb
  // the ones after it.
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
    // rfind with start 0 can match only at the beginning, which makes it a prefix test; the
    // parser's own words after the colon are left open. An empty message matches any reply.
    EXPECT_EQ(reply["message"].get<std::string>().rfind(c.message, 0), 0u) << reply["message"];
  }
}

TEST(Dispatcher, PingTextIsExact) {
  Dispatcher dispatcher;
  // Compared as raw text, so member order and spacing count too: the keys come out in alphabetical
  // order without spaces.
  EXPECT_EQ(dispatcher.handleRequest(R"({"type":"ping","id":7})", {}),
            R"({"engine":"cpp-native","id":7,"type":"pong","version":"0.1.0"})");
}

TEST(Dispatcher, AppInfoListsEveryCommandOfTheTableInOrder) {
  Dispatcher dispatcher;
  Json reply = ask(dispatcher, R"({"type":"getAppInfo","id":1})");
  EXPECT_EQ(reply["type"], "appInfo");
  EXPECT_EQ(reply["platform"], platform::kPlatformName);
  EXPECT_EQ(reply["version"], kAppVersion);
  Json table = Json::array();
  // The expected list is read from commandTable() itself, so a new command needs no change here as
  // long as it goes after the fixed front part.
  for (const Command& command : commandTable()) table.push_back(command.name);
  EXPECT_EQ(reply["capabilities"], table);
  // The long-standing commands keep their places at the front; newer ones follow.
  const Json first = {"ping", "getAppInfo", "pickFile", "saveFile", "db.open", "db.structure", "table.compare",
                      "table.page", "db.migrationSql", "db.applySync", "db.exportReport", "json.open",
                      "json.children", "json.slice", "json.setMatch", "json.stepDiff", "json.copyNodes",
                      "json.undo", "json.redo", "json.save", "json.swap", "getLaunchFiles"};
  // Must be fatal: the next line builds a range of first.size() entries from table.begin(), which
  // would run past the end of a shorter table.
  ASSERT_GT(table.size(), first.size());
  EXPECT_EQ(Json(std::vector<Json>(table.begin(), table.begin() + first.size())), first);
  for (const char* added : {"openExternal", "fs.read", "fs.compare", "setCompareRoots", "writeSavedFile"})
    EXPECT_NE(findCommand(added), nullptr) << added;
}

TEST(Dispatcher, TableEntriesAreWellFormed) {
  std::set<std::string_view> names;
  for (const Command& command : commandTable()) {
    SCOPED_TRACE(std::string(command.name));
    EXPECT_TRUE(names.insert(command.name).second);  // found from its name alone
    // Compares addresses, so findCommand must return the entry of the table itself, not a copy or
    // another entry of the same name.
    EXPECT_EQ(findCommand(command.name), &command);
    EXPECT_NE(command.handler, nullptr);
    EXPECT_FALSE(command.replyType.empty());
    // An empty failure code is allowed; a given one follows the _FAILED ending, with ROOTS_REFUSED
    // as the single exception.
    if (!command.failureCode.empty()) {
      EXPECT_TRUE(command.failureCode.ends_with("_FAILED") || command.failureCode == "ROOTS_REFUSED");
    }
  }
}

// One policy for every command that reads parameters: a required member missing, null or
// of the wrong type, or an optional member of the wrong type, is INVALID_PARAMS naming the
// command and the member; null in an optional member is the default.
TEST(Dispatcher, ParameterPolicyIsTheSameForEveryEngineAndTheBridge) {
  struct Case {
    Json request;
    std::string message;  // "" when the parameters are sound (the reply is then no INVALID_PARAMS)
  };
  const std::string openPaths = "requires string 'leftPath' and 'rightPath'.";
  // Null counts as missing in a required member, so a null rightPath in db.open gives the same
  // message as no rightPath at all, while null for limit or filter in table.page is accepted.
  const std::vector<Case> cases = {
      // database engines
      {{{"type", "db.open"}, {"leftPath", "a.db"}}, "db.open " + openPaths},
      {{{"type", "db.open"}, {"leftPath", "a.db"}, {"rightPath", nullptr}}, "db.open " + openPaths},
      {{{"type", "db.open"}, {"leftPath", 5}, {"rightPath", "b.db"}}, "db.open " + openPaths},
      {{{"type", "table.compare"}, {"left", "t"}, {"right", false}},
       "table.compare requires string 'left' and 'right' table names."},
      {{{"type", "table.page"}, {"limit", "10"}}, "table.page parameter 'limit' must be an integer."},
      {{{"type", "table.page"}, {"filter", 3}}, "table.page parameter 'filter' must be a string."},
      {{{"type", "table.page"}, {"limit", nullptr}, {"filter", nullptr}}, ""},
      {{{"type", "db.migrationSql"}, {"includeDrops", 1}}, "db.migrationSql parameter 'includeDrops' must be a boolean."},
      {{{"type", "db.exportReport"}, {"outputPath", Json::array()}}, "db.exportReport parameter 'outputPath' must be a string."},
      // JSON engine
      {{{"type", "json.open"}, {"rightPath", "b.json"}}, "json.open " + openPaths},
      {{{"type", "json.open"}, {"leftPath", "a"}, {"rightPath", "b"}, {"overrides", "x"}},
       "json.open parameter 'overrides' must be an object."},
      {{{"type", "json.slice"}, {"side", 7}}, "json.slice parameter 'side' must be a string."},
      {{{"type", "json.slice"}, {"side", nullptr}, {"from", nullptr}}, ""},
      {{{"type", "json.slice"}, {"maxBytes", "big"}}, "json.slice parameter 'maxBytes' must be an integer."},
      {{{"type", "json.children"}, {"parentId", 5}}, "json.children parameter 'parentId' must be a string."},
      {{{"type", "json.children"}, {"onlyDiff", "yes"}}, "json.children parameter 'onlyDiff' must be a boolean."},
      {{{"type", "json.stepDiff"}, {"delta", "-1"}}, "json.stepDiff parameter 'delta' must be a number."},
      {{{"type", "json.swap"}, {"expandedIds", "$.d"}}, "json.swap parameter 'expandedIds' must be an array."},
      {{{"type", "json.setMatch"}, {"overrides", Json::array()}}, "json.setMatch parameter 'overrides' must be an object."},
      {{{"type", "json.copyNodes"}}, "json.copyNodes requires array 'nodeIds'."},
      {{{"type", "json.copyNodes"}, {"nodeIds", nullptr}}, "json.copyNodes requires array 'nodeIds'."},
      {{{"type", "json.undo"}, {"side", true}}, "json.undo parameter 'side' must be a string."},
      {{{"type", "json.save"}, {"outputPath", 3}}, "json.save parameter 'outputPath' must be a string."},
      // file-system bridge
      {{{"type", "fs.read"}, {"path", 3}}, "fs.read parameter 'path' must be a string."},
      {{{"type", "fs.list"}, {"side", Json::array()}}, "fs.list parameter 'side' must be a string."},
      {{{"type", "fs.write"}, {"path", "a"}, {"dataBase64", 1}}, "fs.write parameter 'dataBase64' must be a string."},
      {{{"type", "fs.stat"}, {"side", nullptr}, {"path", nullptr}}, ""},
  };
  // With a bridge the fs commands reach their parameter checks; without one fs.read would answer
  // UNKNOWN_COMMAND. The dispatcher gets its address, so the bridge is declared first and
  // destroyed last.
  fs::FsBridge bridge("", "");
  Dispatcher dispatcher(&bridge);
  for (const Case& c : cases) {
    Json request = c.request;
    request["id"] = 11;
    SCOPED_TRACE(request.dump());
    Json reply = ask(dispatcher, request.dump());
    EXPECT_EQ(reply["id"], 11);
    if (c.message.empty()) {
      // Sound parameters do not promise success, as nothing is open, so a reply may still be an
      // error of another code. value() supplies an empty code when the reply has none.
      EXPECT_NE(reply.value("code", ""), "INVALID_PARAMS") << reply;
    } else {
      EXPECT_EQ(reply, makeErrorReply(11, "INVALID_PARAMS", c.message));
    }
  }
}

TEST(Dispatcher, DbOpenChoosesEngineByExtensionBeforeOpening) {
  struct Case {
    std::string left, right;
    DbEngineKind engine;
  };
  // The columnar engine is taken only when both names have a columnar extension, compared without
  // regard to case: A.PARQUET and b.tsv qualify, but a.csv with b.sqlite falls to Sqlite, and so
  // does a.pq with b, which has no extension.
  const std::vector<Case> cases = {
      {"a.csv", "b.sqlite", DbEngineKind::Sqlite},
      {"/x/A.PARQUET", "/y/b.tsv", DbEngineKind::Columnar},
      {"a.duckdb", "b.ddb", DbEngineKind::Columnar},
      {"a.pq", "b", DbEngineKind::Sqlite},
      {"a.db", "b.db", DbEngineKind::Sqlite},
  };
  for (const Case& c : cases) {
    // A new dispatcher per case, so the engine starts at None and cannot be left over from the
    // case before.
    Dispatcher dispatcher;
    EXPECT_EQ(dispatcher.activeEngine(), DbEngineKind::None);
    Json request{{"type", "db.open"}, {"id", 1}, {"leftPath", c.left}, {"rightPath", c.right}};
    Json reply = ask(dispatcher, request.dump());
    // A failed open still replies with the type opened, not error, so the reply type alone does
    // not tell a caller that the files are usable.
    EXPECT_EQ(reply["type"], "opened") << c.left;
    // The open fails (the files do not exist) but the chosen engine stays active.
    EXPECT_EQ(dispatcher.activeEngine(), c.engine) << c.left << " " << c.right;
  }
}

}  // namespace
}  // namespace zt::core
