#include "sqlite_diff/sqlite_engine.h"

namespace zt::sqlite {

class SqliteSession {};  // placeholder until the session exists

namespace {
Json notBuilt() { return Json{{"error", "Not implemented yet."}}; }
}  // namespace

SqliteEngine::SqliteEngine() = default;
SqliteEngine::~SqliteEngine() = default;

Json SqliteEngine::open(const std::string&, const std::string&) {
  return Json{{"kind", "error"}, {"code", "NOT_IMPLEMENTED"}, {"message", "Not implemented yet."}};
}
void SqliteEngine::close() {}
Json SqliteEngine::structure(const std::string&, const std::string&) { return notBuilt(); }
Json SqliteEngine::compareTable(const std::string&, const std::string&, const ProgressSink&) { return notBuilt(); }
Json SqliteEngine::page(std::int64_t, std::int64_t, const std::string&) { return notBuilt(); }

}  // namespace zt::sqlite
