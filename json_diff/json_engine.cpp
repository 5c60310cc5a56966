#include "json_diff/json_engine.h"

namespace zt::json {

// Complete types for the unique_ptr members; the real ones replace these.
class JsonSession {};
class JsonEditHistory {};

namespace {
Json notBuilt() { return Json{{"error", "Not implemented yet."}}; }
}  // namespace

JsonEngine::JsonEngine() = default;
JsonEngine::~JsonEngine() = default;

Json JsonEngine::open(const Json&, const ProgressSink&) {
  return Json{{"kind", "error"}, {"code", "NOT_IMPLEMENTED"}, {"message", "Not implemented yet."}};
}
Json JsonEngine::children(const Json&) { return notBuilt(); }

}  // namespace zt::json
