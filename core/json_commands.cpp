// The handlers of json.*: the typed arguments read (json_diff/json_arguments.h), then the
// JSON engine called. The JSON engine answers every json.* command.
#include "core/command_handlers.h"
#include "core/dispatcher.h"

namespace zt::core {

namespace {

using json::JsonEngine;

// Reads the command's arguments and, when they are sound, runs the engine's method on them.
template <typename Arguments, Json (JsonEngine::*Method)(const Arguments&)>
HandlerResult runJson(CommandCall& call, Arguments (*read)(ParameterReader&)) {
  // The reader's return type and the engine method's parameter are both tied to Arguments, so
  // pairing a method with the wrong reader does not compile.
  const Arguments arguments = read(call.parameters);
  // Tested between reading and calling, so the engine never runs on arguments that were only
  // partly sound.
  if (!call.parameters.ok()) return {};
  return (call.services.jsonEngine.*Method)(arguments);
}

}  // namespace

// Written out instead of using runJson, because open takes two things more than its arguments: the
// progress sink and the cancel signal. The signal is passed by address, since "cancel" raises that
// same object from the receiving thread while the worker is still inside open; a copy would not
// see it.
HandlerResult jsonOpen(CommandCall& call) {
  const json::OpenArguments arguments = json::readOpenArguments(call.parameters);
  if (!call.parameters.ok()) return {};
  return call.services.jsonEngine.open(arguments, call.progress, &call.services.cancelSignal);
}

HandlerResult jsonChildren(CommandCall& call) {
  return runJson<json::ChildrenArguments, &JsonEngine::children>(call, &json::readChildrenArguments);
}

HandlerResult jsonSlice(CommandCall& call) {
  return runJson<json::SliceArguments, &JsonEngine::slice>(call, &json::readSliceArguments);
}

HandlerResult jsonSetMatch(CommandCall& call) {
  return runJson<json::MatchArguments, &JsonEngine::setMatch>(call, &json::readMatchArguments);
}

HandlerResult jsonStepDiff(CommandCall& call) {
  return runJson<json::StepArguments, &JsonEngine::stepDiff>(call, &json::readStepArguments);
}

HandlerResult jsonCopyNodes(CommandCall& call) {
  return runJson<json::CopyArguments, &JsonEngine::copyNodes>(call, &json::readCopyArguments);
}

// Undo and redo read the same HistoryArguments, so a change to that reader affects both commands.
HandlerResult jsonUndo(CommandCall& call) {
  return runJson<json::HistoryArguments, &JsonEngine::undo>(call, &json::readHistoryArguments);
}

HandlerResult jsonRedo(CommandCall& call) {
  return runJson<json::HistoryArguments, &JsonEngine::redo>(call, &json::readHistoryArguments);
}

HandlerResult jsonSave(CommandCall& call) {
  return runJson<json::SaveArguments, &JsonEngine::save>(call, &json::readSaveArguments);
}

// Needs no arguments type of its own: it reads SnapshotArguments.
HandlerResult jsonSwap(CommandCall& call) {
  return runJson<json::SnapshotArguments, &JsonEngine::swap>(call, &json::readSnapshotArguments);
}

}  // namespace zt::core
