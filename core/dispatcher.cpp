#include "core/dispatcher.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <string_view>

#include "platform/platform_info.h"

namespace zt::core {

namespace {

// A parameter fault found while reading a request; becomes the INVALID_PARAMS reply.
// Thrown only inside handleRequest and caught there.
struct InvalidParams {
  std::string message;
};

using Handler = Json (*)(Dispatcher& dispatcher, const Json& request, const ProgressSink& progress);

struct Command {
  std::string_view type;
  std::string_view replyType;
  std::string_view resultMember;  // empty: the handler's object is the reply's own fields
  std::string_view failureCode;   // empty: results are always wrapped as success
  Handler handler;
};

void requireStrings(const Json& request, std::initializer_list<const char*> names, std::string_view message) {
  for (const char* name : names) {
    auto found = request.find(name);
    if (found == request.end() || !found->is_string()) throw InvalidParams{std::string(message)};
  }
}

// Optional parameters: absent (or null) takes the default; any other wrong type is refused
// with a message naming the command and the parameter.
const Json* optionalMember(const Json& request, const char* name) {
  auto found = request.find(name);
  if (found == request.end() || found->is_null()) return nullptr;
  return &*found;
}

[[noreturn]] void wrongType(const Json& request, const char* name, const char* expected) {
  throw InvalidParams{request["type"].get<std::string>() + " parameter '" + name + "' must be " + expected + "."};
}

std::string optionalString(const Json& request, const char* name, std::string fallback) {
  const Json* member = optionalMember(request, name);
  if (!member) return fallback;
  if (!member->is_string()) wrongType(request, name, "a string");
  return member->get<std::string>();
}

bool optionalBool(const Json& request, const char* name, bool fallback) {
  const Json* member = optionalMember(request, name);
  if (!member) return fallback;
  if (!member->is_boolean()) wrongType(request, name, "a boolean");
  return member->get<bool>();
}

// Signed 64-bit; a floating-point number is truncated (and clamped to the range).
std::int64_t optionalInteger(const Json& request, const char* name, std::int64_t fallback) {
  const Json* member = optionalMember(request, name);
  if (!member) return fallback;
  if (member->is_number_unsigned()) {
    auto value = member->get<std::uint64_t>();
    return value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
               ? std::numeric_limits<std::int64_t>::max()
               : static_cast<std::int64_t>(value);
  }
  if (member->is_number_integer()) return member->get<std::int64_t>();
  if (member->is_number_float()) {
    double value = std::trunc(member->get<double>());
    if (value >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (value <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
  }
  wrongType(request, name, "an integer");
}

}  // namespace

struct Dispatcher::Access {
  static Json ping(Dispatcher&, const Json&, const ProgressSink&) {
    return Json{{"version", kAppVersion}, {"engine", kEngineName}};
  }

  static Json appInfo(Dispatcher&, const Json&, const ProgressSink&) {
    return Json{{"version", kAppVersion},
                {"platform", platform::kPlatformName},
                {"capabilities",
                 {"ping", "getAppInfo", "pickFile", "saveFile", "db.open", "db.structure", "table.compare",
                  "table.page", "db.migrationSql", "db.applySync", "db.exportReport", "json.open",
                  "json.children", "json.slice", "json.setMatch", "json.stepDiff", "json.copyNodes",
                  "json.undo", "json.redo", "json.save", "json.swap", "getLaunchFiles"}}};
  }

  static Json dbOpen(Dispatcher& d, const Json& request, const ProgressSink&) {
    requireStrings(request, {"leftPath", "rightPath"}, "db.open requires string 'leftPath' and 'rightPath'.");
    const auto leftPath = request["leftPath"].get<std::string>();
    const auto rightPath = request["rightPath"].get<std::string>();
    // The engine is switched before the open is tried, so a failed open still leaves the
    // chosen engine active and the other one closed.
    if (!columnar::columnarKind(leftPath).empty() && !columnar::columnarKind(rightPath).empty()) {
      d.sqliteEngine.close();
      d.activeDbEngine = DbEngineKind::Columnar;
      return d.columnarEngine.open(leftPath, rightPath);
    }
    d.columnarEngine.close();
    d.activeDbEngine = DbEngineKind::Sqlite;
    return d.sqliteEngine.open(leftPath, rightPath);
  }

  static Json dbStructure(Dispatcher& d, const Json& request, const ProgressSink&) {
    requireStrings(request, {"left", "right"}, "db.structure requires string 'left' and 'right' table names.");
    const auto left = request["left"].get<std::string>();
    const auto right = request["right"].get<std::string>();
    if (d.activeDbEngine == DbEngineKind::Columnar) return d.columnarEngine.structure(left, right);
    return d.sqliteEngine.structure(left, right);
  }

  static Json tableCompare(Dispatcher& d, const Json& request, const ProgressSink& progress) {
    requireStrings(request, {"left", "right"}, "table.compare requires string 'left' and 'right' table names.");
    const auto left = request["left"].get<std::string>();
    const auto right = request["right"].get<std::string>();
    if (d.activeDbEngine == DbEngineKind::Columnar) return d.columnarEngine.compareTable(left, right);
    return d.sqliteEngine.compareTable(left, right, progress);
  }

  static Json tablePage(Dispatcher& d, const Json& request, const ProgressSink&) {
    const std::int64_t offset = optionalInteger(request, "offset", 0);
    const std::int64_t limit = optionalInteger(request, "limit", 200);
    const std::string filter = optionalString(request, "filter", "all");
    if (d.activeDbEngine == DbEngineKind::Columnar) return d.columnarEngine.page(offset, limit, filter);
    return d.sqliteEngine.page(offset, limit, filter);
  }

  static Json migrationSql(Dispatcher& d, const Json& request, const ProgressSink&) {
    const std::string direction = optionalString(request, "direction", "leftToRight");
    const std::string outputPath = optionalString(request, "outputPath", "");
    const bool includeDrops = optionalBool(request, "includeDrops", true);
    return d.sqliteEngine.migrationSql(direction, outputPath, includeDrops);
  }

  static Json applySync(Dispatcher& d, const Json& request, const ProgressSink&) {
    const std::string direction = optionalString(request, "direction", "leftToRight");
    const bool includeDrops = optionalBool(request, "includeDrops", true);
    return d.sqliteEngine.applySync(direction, includeDrops);
  }

  static Json exportReport(Dispatcher& d, const Json& request, const ProgressSink&) {
    return d.sqliteEngine.exportReport(optionalString(request, "outputPath", ""));
  }

  static Json jsonOpen(Dispatcher& d, const Json& request, const ProgressSink& progress) {
    requireStrings(request, {"leftPath", "rightPath"}, "json.open requires string 'leftPath' and 'rightPath'.");
    return d.jsonEngine.open(request, progress);
  }

  template <Json (json::JsonEngine::*Method)(const Json&)>
  static Json jsonCommand(Dispatcher& d, const Json& request, const ProgressSink&) {
    return (d.jsonEngine.*Method)(request);
  }

  static const Command* find(std::string_view type);
};

const Command* Dispatcher::Access::find(std::string_view type) {
  using json::JsonEngine;
  static const Command kCommands[] = {
      {"ping", "pong", "", "", &Access::ping},
      {"getAppInfo", "appInfo", "", "", &Access::appInfo},
      {"db.open", "opened", "result", "", &Access::dbOpen},
      {"db.structure", "structure", "diff", "", &Access::dbStructure},
      {"table.compare", "tableCompared", "summary", "TABLE_COMPARE_FAILED", &Access::tableCompare},
      {"table.page", "tablePage", "page", "TABLE_PAGE_FAILED", &Access::tablePage},
      {"db.migrationSql", "migrationSql", "result", "MIGRATION_FAILED", &Access::migrationSql},
      {"db.applySync", "syncApplied", "result", "APPLY_SYNC_FAILED", &Access::applySync},
      {"db.exportReport", "reportExported", "result", "EXPORT_REPORT_FAILED", &Access::exportReport},
      {"json.open", "jsonOpened", "result", "", &Access::jsonOpen},
      {"json.children", "jsonChildren", "result", "JSON_CHILDREN_FAILED", &Access::jsonCommand<&JsonEngine::children>},
      {"json.slice", "jsonSlice", "result", "JSON_SLICE_FAILED", &Access::jsonCommand<&JsonEngine::slice>},
      {"json.setMatch", "jsonUpdated", "result", "JSON_MATCH_FAILED", &Access::jsonCommand<&JsonEngine::setMatch>},
      {"json.stepDiff", "jsonStep", "result", "JSON_STEP_FAILED", &Access::jsonCommand<&JsonEngine::stepDiff>},
      {"json.copyNodes", "jsonUpdated", "result", "JSON_COPY_FAILED", &Access::jsonCommand<&JsonEngine::copyNodes>},
      {"json.undo", "jsonUpdated", "result", "JSON_UNDO_FAILED", &Access::jsonCommand<&JsonEngine::undo>},
      {"json.redo", "jsonUpdated", "result", "JSON_REDO_FAILED", &Access::jsonCommand<&JsonEngine::redo>},
      {"json.save", "jsonSaved", "result", "JSON_SAVE_FAILED", &Access::jsonCommand<&JsonEngine::save>},
      {"json.swap", "jsonUpdated", "result", "JSON_SWAP_FAILED", &Access::jsonCommand<&JsonEngine::swap>},
  };
  for (const Command& command : kCommands)
    if (command.type == type) return &command;
  return nullptr;
}

std::string Dispatcher::handleRequest(const std::string& requestText, const ProgressSink& progress) {
  Json id = nullptr;
  const Command* command = nullptr;
  try {
    Json request;
    try {
      request = Json::parse(requestText);
    } catch (const Json::parse_error& error) {
      return toReplyText(makeErrorReply(nullptr, "INVALID_JSON", std::string("Invalid JSON request: ") + error.what()));
    }
    if (request.is_object() && request.contains("id")) id = request["id"];
    if (!request.is_object() || !request.contains("type") || !request["type"].is_string())
      return toReplyText(
          makeErrorReply(id, "INVALID_REQUEST", "Request must be an object with a string 'type' field."));

    const auto type = request["type"].get<std::string>();
    command = Access::find(type);
    if (!command) return toReplyText(makeErrorReply(id, "UNKNOWN_COMMAND", "Unsupported command type: " + type));

    Json result;
    try {
      result = command->handler(*this, request, progress);
    } catch (const InvalidParams& fault) {
      return toReplyText(makeErrorReply(id, "INVALID_PARAMS", fault.message));
    }

    if (!command->failureCode.empty() && result.is_object() && result.contains("error")) {
      const Json& error = result["error"];
      return toReplyText(makeErrorReply(id, command->failureCode, error.is_string() ? error.get<std::string>() : error.dump()));
    }
    Json reply;
    if (command->resultMember.empty()) {
      reply = result.is_object() ? std::move(result) : Json::object();
    } else {
      reply = Json::object();
      reply[std::string(command->resultMember)] = std::move(result);
    }
    reply["type"] = command->replyType;
    reply["id"] = id;
    return toReplyText(reply);
  } catch (...) {
    // Whatever failed inside a handler (allocation included) still answers this request.
    std::string code = command && !command->failureCode.empty() ? std::string(command->failureCode) : "INTERNAL_ERROR";
    std::string what = "unknown error";
    try {
      throw;
    } catch (const std::bad_alloc&) {
      what = "out of memory";
    } catch (const std::exception& error) {
      what = error.what();
    } catch (...) {
    }
    std::string name = command ? std::string(command->type) : std::string("request");
    try {
      return toReplyText(makeErrorReply(id, code, name + " failed: " + what));
    } catch (...) {
      // Not even the reply could be built; a fixed text still carries a reply.
      return R"({"code":"INTERNAL_ERROR","id":null,"message":"out of memory","type":"error"})";
    }
  }
}

}  // namespace zt::core
