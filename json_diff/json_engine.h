// The JSON comparison engine: one session over two JSON or NDJSON documents at a time.
// Owned by the Dispatcher; called only on the request worker thread. Every handler takes
// the whole parsed request and reads its own parameters.
#pragma once

#include <memory>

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

  // json.open: replaces the session; failures come back as a "kind" "error" result.
  Json open(const Json& request, const ProgressSink& progress);
  Json children(const Json& request);  // json.children
  Json slice(const Json& request);     // json.slice
  Json setMatch(const Json& request);  // json.setMatch
  Json stepDiff(const Json& request);  // json.stepDiff
  Json copyNodes(const Json& request); // json.copyNodes
  Json undo(const Json& request);      // json.undo
  Json redo(const Json& request);      // json.redo
  Json save(const Json& request);      // json.save
  Json swap(const Json& request);      // json.swap

 private:
  std::unique_ptr<JsonSession> session;      // made by the first json.open; open while sessionOpen
  std::unique_ptr<JsonEditHistory> history;  // replaced whenever a new session opens
  std::unique_ptr<StoreShape> storeShape;
};

}  // namespace zt::json
