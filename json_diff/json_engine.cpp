// json.open and json.children of the JSON engine.
#include "json_diff/json_engine.h"

#include "json_diff/json_session.h"

#if __has_include("json_diff/json_edit_history.h")
#include "json_diff/json_edit_history.h"
#else
namespace zt::json {
// Stands in until the edit history exists; the facade only needs a complete type.
class JsonEditHistory {};
}  // namespace zt::json
#endif

namespace zt::json {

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
