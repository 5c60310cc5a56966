// Turns one request into exactly one reply: finds its command in the command table, lets
// the handler read its parameters and act, and wraps the result. Owns the three engines;
// answers the fs.* commands through the file-system bridge and the host commands through
// the host's handler, both injected and not owned. Commands answered on the worker run
// only there, one at a time, so nothing here is locked; commands answered at once touch
// no engine (the cancel signal they may raise is thread-safe). No exception leaves it.
#pragma once

#include <optional>
#include <string>

#include "columnar_diff/columnar_engine.h"
#include "core/command_table.h"
#include "core/host_command_handler.h"
#include "fs_bridge/fs_bridge.h"
#include "json_diff/json_engine.h"
#include "protocol/cancel_signal.h"
#include "protocol/protocol.h"
#include "protocol/request.h"
#include "sqlite_diff/sqlite_engine.h"

namespace zt::core {

enum class DbEngineKind { None, Sqlite, Columnar };

inline constexpr const char* kEngineName = "cpp-native";

// What the handlers act on. Members are destroyed in reverse order: the JSON engine first,
// then the columnar engine, then the SQLite engine (which deletes its scratch files last).
struct Services {
  sqlite::SqliteEngine sqliteEngine;
  columnar::ColumnarEngine columnarEngine;
  json::JsonEngine jsonEngine;
  DbEngineKind activeDbEngine = DbEngineKind::None;  // changed by db.open only
  CancelSignal cancelSignal;                         // raised by "cancel" from the receiving thread
  fs::FsBridge* fileSystem = nullptr;                // null: the fs.* commands are unknown here
  HostCommandHandler* host = nullptr;                // null: the host commands are unknown here
};

class Dispatcher {
 public:
  explicit Dispatcher(fs::FsBridge* fileSystem = nullptr, HostCommandHandler* host = nullptr);
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  // The reply text for one request text: read, found and answered here. `progress` may be
  // empty. Empty only when a host command's reply is posted later.
  std::string handleRequest(const std::string& requestText, const ProgressSink& progress);

  // The reply text of a request already read, to the command the table gives for its type;
  // nothing when the host posts the reply later.
  std::optional<std::string> answer(const Command& command, const Request& request, const ProgressSink& progress);

  // The UNKNOWN_COMMAND reply text for a request whose type is not in the table.
  static std::string unknownCommandReply(const Request& request);

  DbEngineKind activeEngine() const { return services.activeDbEngine; }

 private:
  Services services;
};

}  // namespace zt::core
