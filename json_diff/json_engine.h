// The JSON comparison engine: one session over two JSON or NDJSON documents at a time.
// Owned by the Dispatcher; called only on the request worker thread. Every command takes
// its typed arguments (json_arguments.h) and returns its result object; a failure of a
// command with a failure code is an object with an "error" member.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "json_diff/json_arguments.h"
#include "platform/open_inputs.h"
#include "protocol/cancel_signal.h"
#include "protocol/protocol.h"

namespace zt::json {

class JsonSession;      // the open comparison: documents, node stores, merged rows
class JsonEditHistory;  // undo/redo steps and the saved point of each side
struct StoreShape;      // how much of each document the node stores keep

class JsonEngine {
 public:
  JsonEngine();
  // With node stores of another shape than the usual one (the answers are the same).
  explicit JsonEngine(const StoreShape& shape);
  ~JsonEngine();
  JsonEngine(const JsonEngine&) = delete;
  JsonEngine& operator=(const JsonEngine&) = delete;

  // json.open: replaces the session; failures come back as a "kind" "error" result. Raising
  // `cancel` (may be null) stops it with "Cancelled." and no session.
  Json open(const OpenArguments& arguments, const ProgressSink& progress, const CancelSignal* cancel = nullptr);
  Json children(const ChildrenArguments& arguments);  // json.children
  Json slice(const SliceArguments& arguments);        // json.slice
  Json setMatch(const MatchArguments& arguments);     // json.setMatch
  Json stepDiff(const StepArguments& arguments);      // json.stepDiff
  Json copyNodes(const CopyArguments& arguments);     // json.copyNodes
  Json undo(const HistoryArguments& arguments);       // json.undo
  Json redo(const HistoryArguments& arguments);       // json.redo
  Json save(const SaveArguments& arguments);          // json.save
  Json swap(const SnapshotArguments& arguments);      // json.swap

 private:
  // "the left JSON file" or "the right JSON file" when `file` is a side of the open session.
  std::optional<std::string> inputNamed(const platform::FileIdentity& file) const;

  std::unique_ptr<JsonSession> session;      // made by the first json.open; open while sessionOpen
  std::unique_ptr<JsonEditHistory> history;  // replaced whenever a new session opens
  std::unique_ptr<StoreShape> storeShape;
  platform::InputRegistration inputs;        // answers for the open sides while the engine lives
};

}  // namespace zt::json
