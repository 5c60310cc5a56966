// Turns one request text into exactly one reply text: checks the envelope and the
// parameters it owns, calls the engine that owns the command and wraps the result.
// Owns the three engines; runs only on the request worker thread, one request at a time,
// so nothing here is locked. No exception leaves handleRequest.
#pragma once

#include <string>

#include "columnar_diff/columnar_engine.h"
#include "protocol/protocol.h"
#include "json_diff/json_engine.h"
#include "sqlite_diff/sqlite_engine.h"

namespace zt::core {

enum class DbEngineKind { None, Sqlite, Columnar };

inline constexpr const char* kAppVersion = "0.1.0";
inline constexpr const char* kEngineName = "cpp-native";

class Dispatcher {
 public:
  Dispatcher() = default;
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  // The reply text (Reply or ErrorReply) for one request text. `progress` may be empty.
  std::string handleRequest(const std::string& requestText, const ProgressSink& progress);

  DbEngineKind activeEngine() const { return activeDbEngine; }

  // Parameter and command plumbing shared by the command table in dispatcher.cpp.
  struct Access;

 private:
  // Members are destroyed in reverse order: the JSON engine first, then the columnar
  // engine, then the SQLite engine (which deletes its scratch files last).
  sqlite::SqliteEngine sqliteEngine;
  columnar::ColumnarEngine columnarEngine;
  json::JsonEngine jsonEngine;
  DbEngineKind activeDbEngine = DbEngineKind::None;
};

}  // namespace zt::core
