// The handlers of db.* and table.*: the parameters read, the database engine chosen.
#include "core/command_handlers.h"
#include "core/dispatcher.h"

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "protocol/table_compare_options.h"
#include "sqlite_diff/cell_json.h"

namespace zt::core {

namespace {

// table.page asks for this many rows when the request names no limit.
constexpr std::int64_t kDefaultPageRows = 200;

struct TableNames {
  std::string left;
  std::string right;
};

// The required "left" and "right" table names of db.structure and table.compare: strings,
// or {"text": hex} for a name that is not UTF-8, as the overview lists such names.
TableNames readTableNames(CommandCall& call) {
  const Json& request = call.request.message;
  auto named = [&request](const char* member) -> std::optional<std::string> {
    auto found = request.find(member);
    return found == request.end() ? std::nullopt : sqlite::textFromJson(*found);
  };
  std::optional<std::string> left = named("left");
  std::optional<std::string> right = named("right");
  if (left && right) return TableNames{std::move(*left), std::move(*right)};
  call.parameters.requireStrings({"left", "right"}, " table names");  // records the fault
  return {};
}

// An optional list of column names; an element that is not a name is a fault, since
// skipping it would compare other columns than the ones asked for.
std::optional<std::vector<std::string>> columnNames(ParameterReader& parameters, std::string_view name) {
  const Json* names = parameters.optionalArray(name);
  if (!names) return std::nullopt;
  std::vector<std::string> columns;
  for (const Json& column : *names) {
    if (!column.is_string()) {
      parameters.refuse(name, "an array of strings");
      return std::nullopt;
    }
    columns.push_back(column.get<std::string>());
  }
  return columns;
}

// The optional table.compare parameters; the defaults compare as the engines always have.
TableCompareOptions readCompareOptions(ParameterReader& parameters) {
  TableCompareOptions options;
  options.keyColumns = columnNames(parameters, "keyColumns");
  const std::string columns = parameters.string("columns", "all");
  if (columns != "all" && columns != "shared") parameters.refuse("columns", "\"all\" or \"shared\"");
  options.sharedColumnsOnly = columns == "shared";
  options.ignoreColumns = columnNames(parameters, "ignoreColumns").value_or(std::vector<std::string>{});
  options.numericTolerance = parameters.number("numericTolerance", 0);
  if (!std::isfinite(options.numericTolerance) || options.numericTolerance < 0)
    parameters.refuse("numericTolerance", "a finite number of at least 0");
  return options;
}

}  // namespace

HandlerResult dbOpen(CommandCall& call) {
  ParameterReader& parameters = call.parameters;
  parameters.requireStrings({"leftPath", "rightPath"});
  if (!parameters.ok()) return {};
  const std::string leftPath = parameters.string("leftPath");
  const std::string rightPath = parameters.string("rightPath");
  Services& services = call.services;
  // The engine is switched before the open is tried, so a failed open still leaves the
  // chosen engine active and the other one closed.
  if (!columnar::columnarKind(leftPath).empty() && !columnar::columnarKind(rightPath).empty()) {
    services.sqliteEngine.close();
    services.activeDbEngine = DbEngineKind::Columnar;
    return services.columnarEngine.open(leftPath, rightPath, &services.cancelSignal);
  }
  services.columnarEngine.close();
  services.activeDbEngine = DbEngineKind::Sqlite;
  return services.sqliteEngine.open(leftPath, rightPath, &services.cancelSignal);
}

HandlerResult dbStructure(CommandCall& call) {
  const TableNames tables = readTableNames(call);
  if (!call.parameters.ok()) return {};
  Services& services = call.services;
  if (services.activeDbEngine == DbEngineKind::Columnar) {
    return services.columnarEngine.structure(tables.left, tables.right);
  }
  return services.sqliteEngine.structure(tables.left, tables.right);
}

HandlerResult tableCompare(CommandCall& call) {
  const TableNames tables = readTableNames(call);
  const TableCompareOptions options = readCompareOptions(call.parameters);
  if (!call.parameters.ok()) return {};
  Services& services = call.services;
  if (services.activeDbEngine == DbEngineKind::Columnar) {
    return services.columnarEngine.compareTable(tables.left, tables.right, options, &services.cancelSignal);
  }
  return services.sqliteEngine.compareTable(tables.left, tables.right, call.progress, options, &services.cancelSignal);
}

HandlerResult tablePage(CommandCall& call) {
  ParameterReader& parameters = call.parameters;
  const std::int64_t offset = parameters.integer("offset", 0);
  const std::int64_t limit = parameters.integer("limit", kDefaultPageRows);
  const std::string filter = parameters.string("filter", "all");
  const std::string search = parameters.string("search");
  if (!parameters.ok()) return {};
  Services& services = call.services;
  if (services.activeDbEngine == DbEngineKind::Columnar) return services.columnarEngine.page(offset, limit, filter);
  return services.sqliteEngine.page(offset, limit, filter, search);
}

// The migration script and the sync always come from the SQLite engine.

HandlerResult migrationSql(CommandCall& call) {
  ParameterReader& parameters = call.parameters;
  const std::string direction = parameters.string("direction", "leftToRight");
  const std::string outputPath = parameters.string("outputPath");
  const bool includeDrops = parameters.boolean("includeDrops", true);
  if (!parameters.ok()) return {};
  return call.services.sqliteEngine.migrationSql(direction, outputPath, includeDrops);
}

HandlerResult applySync(CommandCall& call) {
  ParameterReader& parameters = call.parameters;
  const std::string direction = parameters.string("direction", "leftToRight");
  const bool includeDrops = parameters.boolean("includeDrops", true);
  if (!parameters.ok()) return {};
  return call.services.sqliteEngine.applySync(direction, includeDrops);
}

HandlerResult copyRows(CommandCall& call) {
  ParameterReader& parameters = call.parameters;
  parameters.requireStrings({"direction", "table"});
  const std::string direction = parameters.string("direction");
  if (direction != "leftToRight" && direction != "rightToLeft")
    parameters.refuse("direction", "\"leftToRight\" or \"rightToLeft\"");
  std::vector<std::int64_t> rows;
  for (const Json& row : parameters.requiredArray("rows")) {
    if (!row.is_number_integer()) {
      parameters.refuse("rows", "an array of row numbers");
      break;
    }
    rows.push_back(row.get<std::int64_t>());
  }
  if (!parameters.ok()) return {};
  return call.services.sqliteEngine.copyRows(direction, parameters.string("table"), rows);
}

HandlerResult exportReport(CommandCall& call) {
  const std::string outputPath = call.parameters.string("outputPath");
  if (!call.parameters.ok()) return {};
  return call.services.sqliteEngine.exportReport(outputPath);
}

}  // namespace zt::core
