// The JSON engine's commands as the page sends them: each call reads its request with the
// one parameter reader and the json.* argument readers, then runs the engine on the typed
// arguments, giving back the result object, or {"error": message} for a parameter fault.
// Tests read like calls of the engine while exercising the parameter reading too.
#pragma once

#include <string>

#include "json_diff/json_arguments.h"
#include "json_diff/json_engine.h"
#include "protocol/parameter_reader.h"

namespace zt::json::testing {

class JsonCommands {
 public:
  JsonCommands() = default;
  explicit JsonCommands(const StoreShape& shape) : engine(shape) {}

  Json open(const Json& request, const ProgressSink& progress) {
    return run("json.open", request, &readOpenArguments,
               [&](const OpenArguments& arguments) { return engine.open(arguments, progress); });
  }
  Json children(const Json& request) { return call<&JsonEngine::children>("json.children", request, &readChildrenArguments); }
  Json slice(const Json& request) { return call<&JsonEngine::slice>("json.slice", request, &readSliceArguments); }
  Json setMatch(const Json& request) { return call<&JsonEngine::setMatch>("json.setMatch", request, &readMatchArguments); }
  Json stepDiff(const Json& request) { return call<&JsonEngine::stepDiff>("json.stepDiff", request, &readStepArguments); }
  Json copyNodes(const Json& request) { return call<&JsonEngine::copyNodes>("json.copyNodes", request, &readCopyArguments); }
  Json undo(const Json& request) { return call<&JsonEngine::undo>("json.undo", request, &readHistoryArguments); }
  Json redo(const Json& request) { return call<&JsonEngine::redo>("json.redo", request, &readHistoryArguments); }
  Json save(const Json& request) { return call<&JsonEngine::save>("json.save", request, &readSaveArguments); }
  Json swap(const Json& request) { return call<&JsonEngine::swap>("json.swap", request, &readSnapshotArguments); }

 private:
  template <typename Arguments, typename Run>
  Json run(const char* type, const Json& request, Arguments (*read)(ParameterReader&), Run act) {
    ParameterReader parameters(request, type);
    const Arguments arguments = read(parameters);
    if (!parameters.ok()) return Json{{"error", parameters.error()}};
    return act(arguments);
  }

  template <auto Method, typename Arguments>
  Json call(const char* type, const Json& request, Arguments (*read)(ParameterReader&)) {
    return run(type, request, read, [&](const Arguments& arguments) { return (engine.*Method)(arguments); });
  }

  JsonEngine engine;
};

}  // namespace zt::json::testing
