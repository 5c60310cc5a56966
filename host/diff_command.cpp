/*
 * Compares two paths given on the command line and reports the result as text or JSON along with
 * an exit status. runDiffCommand parses the options, gives each side a kind, turns down pairs and
 * output files that do not fit, and then runs the comparison for that kind. The comparisons put
 * their questions to the engines through a RoadClient; for databases and JSON the pair has to be
 * opened first, since the later requests do not name the files again. Each comparison returns an
 * Outcome with both output forms, printed once the client is gone. A mutex shared with the
 * interrupt callback keeps output files from being cut short.
 */
#include "host/diff_command.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <variant>

#include "fs_bridge/base64.h"
#include "host/json_patch.h"
#include "host/json_rows.h"
#include "host/launch_options.h"
#include "host/road_client.h"
#include "host/text_diff.h"
#include "platform/atomic_file_write.h"
#include "platform/interrupt_watch.h"
#include "platform/private_temp_dir.h"
#include "text/ascii_case.h"

namespace zt::app {

namespace {

namespace stdfs = std::filesystem;

// An Outcome carries one of the first three as its status; the fourth is used by the interrupt
// callback alone, which ends the process itself.
constexpr int kEqual = 0;
constexpr int kDifferent = 1;
constexpr int kTrouble = 2;
constexpr int kInterrupted = 130;  // 128 + SIGINT, as shells report a run ended by Ctrl+C
constexpr int kDefaultLimit = 50;
constexpr int kDefaultContext = 3;

// Printed after a usage fault and handed out by diffUsage. The defaults quoted in it, 50 and 3,
// repeat kDefaultLimit and kDefaultContext and have to change together with them.
constexpr const char* kUsage =
    "Usage: zentrel diff LEFT RIGHT [options]\n"
    "Compares two files or two folders without a window; exit status 0 when equal, 1 when\n"
    "different, 2 on trouble, 130 when stopped by Ctrl+C (its temporary files removed).\n"
    "\n"
    "  --format text|json   a summary to read (default) or one JSON document for scripts\n"
    "  --rows               databases: count changed, left-only and right-only rows per table\n"
    "  --key COLUMN[,COLUMN...]  DuckDB, Parquet, CSV: pair rows by these columns (default: the\n"
    "                       key the comparison proposes, else by position)\n"
    "  --by-position        DuckDB, Parquet, CSV: pair rows by position, not by a key\n"
    "  --limit N            JSON: list at most N differences (default 50)\n"
    "  --unified N, -U N    text: N lines of context (default 3)\n"
    "  --color auto|always|never  colour the text output (auto: on a terminal, unless NO_COLOR)\n"
    "  --sql FILE           SQLite: write the migration script to FILE\n"
    "  --direction leftToRight|rightToLeft  which side the script changes (default leftToRight:\n"
    "                       the right database is made equal to the left)\n"
    "  --include-drops      let the script drop tables the source lacks\n"
    "  --report FILE        SQLite: write the HTML report to FILE\n"
    "  --patch FILE         JSON: write the JSON Patch (RFC 6902) that turns LEFT into RIGHT\n"
    "                       (two NDJSON files are patched as the arrays of their records)\n";

// Picks the comparison to run and, through kindName, the "kind" member of the JSON output.
// Database also covers Parquet, CSV and TSV files; Binary is for formats that are only reported as
// equal or different.
enum class Kind { Folder, Database, Json, Text, Binary };

// The parsed command line, starting from the defaults. An empty output path means that the file
// was not asked for, which is why readOptions refuses an empty file name.
struct DiffOptions {
  std::string left;
  std::string right;
  bool json = false;
  bool rows = false;
  std::vector<std::string> keyColumns;  // empty: the proposed key, unless byPosition
  bool byPosition = false;
  int limit = kDefaultLimit;
  int context = kDefaultContext;
  std::string colour = "auto";
  std::string sqlPath;
  std::string direction = "leftToRight";
  bool includeDrops = false;
  std::string reportPath;
  std::string patchPath;
};

// A usage fault: the message to print before the usage text.
struct UsageFault {
  std::string message;
};

// The limit of nine digits keeps the value at 999999999 or less, which fits a 32-bit int, so
// std::stoi cannot throw. A sign is not a digit, so "-3" gives nothing, while "007" gives 7.
std::optional<int> wholeNumber(const std::string& text) {
  if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), ::isdigit)) return std::nullopt;
  return std::stoi(text);
}

// Reads the arguments in one pass and stops at the first fault. Options may stand before, between
// or after the two paths, and an option given twice keeps its last value.
std::variant<DiffOptions, UsageFault> readOptions(const std::vector<std::string>& arguments) {
  DiffOptions options;
  std::vector<std::string> paths;
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const std::string& argument = arguments[index];
    // Takes the next argument by moving the loop's own index, whatever that argument looks like:
    // "--sql --rows" makes "--rows" the file name. At the end of the list the index stays where it
    // is.
    auto value = [&]() -> std::optional<std::string> {
      if (index + 1 >= arguments.size()) return std::nullopt;
      return arguments[++index];
    };
    // The message can still name the option after value() has moved the index, because argument
    // refers to the option's own element. The target keeps its old value when the text does not
    // parse.
    auto number = [&](int& target) -> std::optional<UsageFault> {
      auto text = value();
      auto parsed = text ? wholeNumber(*text) : std::nullopt;
      if (!parsed) return UsageFault{argument + " takes a whole number"};
      target = *parsed;
      return std::nullopt;
    };
    if (argument == "--format") {
      auto text = value();
      if (!text || (*text != "text" && *text != "json")) return UsageFault{"--format takes text or json"};
      options.json = *text == "json";
    } else if (argument == "--rows") {
      options.rows = true;
    } else if (argument == "--key") {
      auto text = value();
      options.keyColumns.clear();
      std::size_t start = 0;
      // Empty pieces are skipped. "a,,b" gives "a" up to the comma at 1, nothing between start 2
      // and the comma at 2, then "b" from 3 to the end at 4; start becomes 5 and the loop ends. A
      // missing value never enters the loop and ends in the same fault as a value of commas alone.
      while (text && start <= text->size()) {
        const std::size_t comma = std::min(text->find(',', start), text->size());
        if (comma > start) options.keyColumns.push_back(text->substr(start, comma - start));
        start = comma + 1;
      }
      if (options.keyColumns.empty()) return UsageFault{"--key takes column names separated by commas"};
    } else if (argument == "--by-position") {
      options.byPosition = true;
    } else if (argument == "--limit") {
      if (auto fault = number(options.limit)) return *fault;
    } else if (argument == "--unified" || argument == "-U") {
      if (auto fault = number(options.context)) return *fault;
    } else if (argument == "--color" || argument == "--colour") {
      auto text = value();
      if (!text || (*text != "auto" && *text != "always" && *text != "never"))
        return UsageFault{"--color takes auto, always or never"};
      options.colour = *text;
    } else if (argument == "--sql" || argument == "--report" || argument == "--patch") {
      auto text = value();
      if (!text || text->empty()) return UsageFault{argument + " takes a file name"};
      (argument == "--sql" ? options.sqlPath : argument == "--report" ? options.reportPath : options.patchPath) = *text;
    } else if (argument == "--direction") {
      auto text = value();
      if (!text || (*text != "leftToRight" && *text != "rightToLeft"))
        return UsageFault{"--direction takes leftToRight or rightToLeft"};
      options.direction = *text;
    } else if (argument == "--include-drops") {
      options.includeDrops = true;
    } else if (argument.size() > 1 && argument[0] == '-') {
      return UsageFault{"unknown option " + argument};
    } else {
      // A lone "-" has only one character and lands here too, as an ordinary path. The number of
      // paths is checked after the loop, so that a third one is a fault and not an overwrite.
      paths.push_back(argument);
    }
  }
  if (options.byPosition && !options.keyColumns.empty()) return UsageFault{"--key and --by-position exclude each other"};
  if (paths.size() != 2) return UsageFault{"diff takes two paths, LEFT and RIGHT"};
  options.left = paths[0];
  options.right = paths[1];
  return options;
}

// The kind a side is compared as, from its name as the window routes it, and the words
// that name it in a message.
struct SideKind {
  Kind kind;
  // Also separates formats that share a Kind: outputFault compares these words to tell a JSON
  // document from NDJSON.
  std::string words;
};

// Being a folder comes before the name, so a folder called "x.db" is still a folder. Otherwise the
// extension alone decides, in either letter case and without a look at the content; an unlisted
// one means text. A missing path gets a kind as well, and pairFault reports it afterwards.
SideKind sideKind(const std::string& path) {
  std::error_code error;
  if (stdfs::is_directory(path, error)) return {Kind::Folder, "a folder"};
  const std::string extension = text::lowerAscii(pathExtension(path));
  static const std::map<std::string, SideKind> kinds = {
      {".db", {Kind::Database, "a SQLite database"}},       {".sqlite", {Kind::Database, "a SQLite database"}},
      {".sqlite3", {Kind::Database, "a SQLite database"}},  {".db3", {Kind::Database, "a SQLite database"}},
      {".duckdb", {Kind::Database, "a DuckDB database"}},   {".ddb", {Kind::Database, "a DuckDB database"}},
      {".parquet", {Kind::Database, "a Parquet file"}},     {".pq", {Kind::Database, "a Parquet file"}},
      {".csv", {Kind::Database, "a CSV file"}},             {".tsv", {Kind::Database, "a TSV file"}},
      {".json", {Kind::Json, "a JSON document"}},           {".jsonc", {Kind::Json, "a JSON document"}},
      {".ndjson", {Kind::Json, "an NDJSON document"}},      {".jsonl", {Kind::Json, "an NDJSON document"}},
      {".xlsx", {Kind::Binary, "a spreadsheet"}},           {".xls", {Kind::Binary, "a spreadsheet"}},
      {".mdb", {Kind::Binary, "an Access database"}},       {".accdb", {Kind::Binary, "an Access database"}},
  };
  auto found = kinds.find(extension);
  if (found != kinds.end()) return found->second;
  return {Kind::Text, "a text file"};
}

// Why the two paths cannot be compared, or empty.
std::string pairFault(const std::string& left, const std::string& right, const SideKind& leftKind,
                      const SideKind& rightKind) {
  // Runs ahead of the kind checks, because a missing path has a kind taken from its name alone and
  // a message about kinds would mislead. Files are opened briefly just to learn whether they can
  // be read.
  for (const auto& [side, path] : {std::pair{"left", left}, std::pair{"right", right}}) {
    std::error_code error;
    if (!stdfs::exists(path, error)) return std::string("The ") + side + " path does not exist: " + path;
    if (!stdfs::is_directory(path, error) && !std::ifstream(path, std::ios::binary))
      return std::string("The ") + side + " file cannot be read: " + path;
  }
  const bool leftFolder = leftKind.kind == Kind::Folder;
  const bool rightFolder = rightKind.kind == Kind::Folder;
  if (leftFolder != rightFolder) {
    return leftFolder ? "The left side is a folder and the right side a file: choose two files or two folders"
                      : "The left side is a file and the right side a folder: choose two files or two folders";
  }
  // The kinds have to agree, not the extensions: a .csv against a .duckdb passes as two databases,
  // while a .csv against a .json is turned down.
  if (leftKind.kind != rightKind.kind) {
    return "The left file is " + leftKind.words + ", the right " + rightKind.words +
           ": they cannot be compared as one kind";
  }
  return {};
}

// Why an output file asked for cannot be written for this pair, or empty.
std::string outputFault(const DiffOptions& options, const SideKind& leftKind, const SideKind& rightKind) {
  // Testing the left kind covers both sides, since this runs only after pairFault has found the
  // two kinds equal.
  if ((!options.sqlPath.empty() || !options.reportPath.empty()) && leftKind.kind != Kind::Database) {
    return "--sql and --report are written for two databases";
  }
  if (!options.patchPath.empty() && leftKind.kind != Kind::Json) return "--patch is written for two JSON documents";
  // A JSON document against NDJSON records is compared as a one-record stream, which no
  // patch of the left document can express.
  if (!options.patchPath.empty() && leftKind.words != rightKind.words) {
    return "--patch needs two JSON documents or two NDJSON files, not one of each";
  }
  return {};
}

// What a comparison found, in both forms: the lines for a person and the JSON document.
struct Outcome {
  int status = kEqual;
  // Filled by the comparison with its own members; runDiffCommand adds the ones common to all
  // kinds just before printing.
  Json document = Json::object();
  std::string text;
  std::string error;  // set: status is kTrouble and this goes to the error stream
};

Outcome trouble(std::string message) {
  Outcome outcome;
  outcome.status = kTrouble;
  outcome.error = std::move(message);
  return outcome;
}

// The message of a failed open (engines put it in "error", some in "message").
std::string openFailure(const Json& result) {
  if (result.contains("error") && result["error"].is_string()) return result["error"].get<std::string>();
  return result.value("message", std::string("Cannot open the files"));
}

// std::filesystem::absolute does not need the path to exist, which matters for output files still
// to be written. Links are not resolved, and on an error the path is used as typed.
std::string absolutePath(const std::string& path) {
  std::error_code error;
  stdfs::path absolute = stdfs::absolute(path, error);
  return error ? path : absolute.string();
}

// Writes a file the user named in one step; returns the reason it failed, or empty.
std::string writeOutputFile(const std::string& path, const std::string& bytes) {
  const platform::WriteOutcome written = platform::replaceFileContents(absolutePath(path), bytes);
  if (written.ok()) return {};
  return "Cannot write " + path + (written.systemMessage.empty() ? "" : ": " + written.systemMessage);
}

// The code is an ANSI colour number, such as 31 for red or 32 for green. The reset after the text
// keeps the colour from running into what follows; switched off, the text passes through
// unchanged.
struct Painter {
  bool on = false;
  std::string paint(const std::string& text, const char* code) const {
    return on ? std::string("\x1b[") + code + "m" + text + "\x1b[0m" : text;
  }
};

std::string statusWords(const std::string& status) {
  if (status == "leftOnly") return "left only";
  if (status == "rightOnly") return "right only";
  return status;
}

std::string statusMark(const std::string& status) {
  if (status == "same") return "=";
  if (status == "leftOnly") return "-";
  if (status == "rightOnly") return "+";
  if (status == "unavailable") return "?";
  // Takes "changed" from JSON values and folder entries as well as "different" from database
  // tables.
  return "M";
}

const char* statusColour(const std::string& status) {
  if (status == "leftOnly") return "31";
  if (status == "rightOnly") return "32";
  if (status == "same") return "0";
  return "33";
}

std::string rowCountsText(const Json& counts) {
  // The default for a missing count is typed as 64 bits because value() returns the type of its
  // default; a plain 0 would narrow the counts of very large tables to int.
  auto count = [&](const char* name) { return counts.value(name, static_cast<std::int64_t>(0)); };
  return std::to_string(count("changed")) + " changed, " + std::to_string(count("leftOnly")) + " left only, " +
         std::to_string(count("rightOnly")) + " right only";
}

// One progress event as the terminal's updating line: the engines say either a phase and a
// percent (JSON) or a stage with rows processed out of a total (the row comparison).
std::string progressLine(const Json& event) {
  std::string line = event.value("phase", event.value("stage", std::string("comparing")));
  const auto processed = event.value("processed", static_cast<std::int64_t>(-1));
  const auto total = event.value("total", static_cast<std::int64_t>(0));
  // The -1 stands for a missing row count. Requiring a positive total keeps the division below
  // away from zero; other events fall through to the percent form.
  if (processed >= 0 && total > 0) {
    // Multiplying first keeps the integer division from giving 0 until the very end: 450 of 1200
    // rows is 45000 / 1200, shown as 37%.
    return line + " " + std::to_string(processed * 100 / total) + "% (" + std::to_string(processed) + " of " +
           std::to_string(total) + " rows)";
  }
  return line + " " + std::to_string(event.value("percent", 0)) + "%";
}

// Opens the two sides with `command`; returns why that failed, or empty with the result.
std::string openPair(RoadClient& road, const char* command, const DiffOptions& options,
                     const std::function<void(const Json&)>& progress, Json& result) {
  Json opened = road.call(
      {{"type", command}, {"leftPath", absolutePath(options.left)}, {"rightPath", absolutePath(options.right)}},
      progress);
  // An open can fail in two ways: the call itself fails, or it is answered with a result whose
  // kind is "error". Both come back as a message, so callers have one test to make.
  if (std::string error = replyError(opened); !error.empty()) return error;
  result = std::move(opened["result"]);
  return result.value("kind", "") == "error" ? openFailure(result) : std::string();
}

// The table.compare request for a pair of tables. DuckDB, Parquet and CSV rows pair by the
// key asked for, else by the key the comparison proposes (paired by position, one insertion
// would make every later row "changed"), else by position; SQLite rows by their own key.
Json tableCompareRequest(RoadClient& road, const DiffOptions& options, bool columnar, const Json& left,
                         const Json& right) {
  Json request = {{"type", "table.compare"}, {"left", left}, {"right", right}};
  // SQLite rows and rows paired by position need no key, so the request goes out without one and
  // no structure is asked for.
  if (!columnar || options.byPosition) return request;
  Json keys = options.keyColumns.empty() ? Json() : Json(options.keyColumns);
  if (keys.is_null()) {
    // Asked once for each table pair, and only when the user named no columns. A reply without a
    // usable proposal leaves the keys null, and the request then goes out without keyColumns.
    const Json structure = road.call({{"type", "db.structure"}, {"left", left}, {"right", right}});
    const Json diff = structure.value("diff", Json::object());
    const Json proposal = diff.is_object() ? diff.value("keyProposal", Json()) : Json();
    if (proposal.is_object()) keys = proposal.value("columns", Json());
  }
  // An empty list is left out like a missing one, so that the presence of keyColumns in the
  // request means a real key; compareDatabases relies on that when it words its line.
  if (keys.is_array() && !keys.empty()) request["keyColumns"] = keys;
  return request;
}

std::string joinedNames(const Json& names) {
  std::string joined;
  for (const Json& name : names) joined += (joined.empty() ? "" : ", ") + name.get<std::string>();
  return joined;
}

// Turns the engine's item list into one line and one document member per item, counting rows where
// asked. The script and the report come last; a failure there returns trouble and drops the lines
// gathered so far.
Outcome compareDatabases(RoadClient& road, const DiffOptions& options, const Painter& painter,
                         const std::function<void(const Json&)>& progress, std::mutex& outputs) {
  Json result;
  if (std::string error = openPair(road, "db.open", options, progress, result); !error.empty()) return trouble(error);

  const Json formats = result.value("formats", Json::object());
  // One SQLite side is enough to make this false, and a key named by the user is then refused
  // below instead of being silently ignored.
  const bool columnar = formats.is_object() && formats.value("left", "") != "sqlite" && formats.value("right", "") != "sqlite";
  if (!options.keyColumns.empty() && !columnar)
    return trouble("--key applies to DuckDB, Parquet and CSV tables; SQLite rows pair by their own key");

  Outcome outcome;
  Json tables = Json::array();
  for (const Json& item : result.value("items", Json::array())) {
    const std::string status = item.value("status", "same");
    const Json left = item.value("left", Json());
    const Json right = item.value("right", Json());
    // An item found on one side has no name on the other, so the right name steps in when the left
    // is missing. At least one of them has to be a string. When both exist and differ, the line
    // shows them as "left / right".
    const std::string name = left.is_string() ? left.get<std::string>() : right.get<std::string>();
    Json table = {{"kind", item.value("kind", "table")}, {"left", left}, {"right", right}, {"status", status}};
    std::string line = statusMark(status) + " " + table["kind"].get<std::string>() + " " + name;
    if (right.is_string() && left.is_string() && right != left) line += " / " + right.get<std::string>();
    line += ": " + statusWords(status);
    if (status != "same") outcome.status = kDifferent;
    // Row counting costs a comparison of its own, so it is limited to pairs already reported as
    // different with a table on both sides. Items whose "data" member is false are passed over.
    if (options.rows && status == "different" && left.is_string() && right.is_string() && item.value("data", true)) {
      const Json request = tableCompareRequest(road, options, columnar, left, right);
      Json compared = road.call(request, progress);
      if (auto error = replyError(compared); !error.empty()) {
        // A key the user named that cannot pair the rows is trouble, not a difference.
        if (!options.keyColumns.empty()) return trouble(error);
        // With no key named by the user, the failure stays with this table, in both output forms,
        // and the remaining tables are still compared. The status is already kDifferent at this
        // point.
        table["rowsError"] = error;
        line += " (rows: " + error + ")";
      } else {
        table["rows"] = compared["summary"]["counts"];
        line += ", rows";
        if (request.contains("keyColumns")) {
          // The key is named only when the request carried one; rows paired by position or by
          // SQLite's own key read simply ", rows: ...".
          table["key"] = request["keyColumns"];
          line += " by " + joinedNames(request["keyColumns"]);
        }
        line += ": " + rowCountsText(table["rows"]);
      }
    }
    tables.push_back(table);
    outcome.text += painter.paint(line, statusColour(status)) + "\n";
  }
  outcome.document["tables"] = tables;

  if (!options.sqlPath.empty()) {
    // Held across the call because the file is written during it, and an interrupt arriving
    // meanwhile has to wait. The script is requested even when no table differs, so the file asked
    // for is there after a successful run.
    std::lock_guard<std::mutex> writing(outputs);
    Json written = road.call({{"type", "db.migrationSql"}, {"direction", options.direction},
                              {"includeDrops", options.includeDrops}, {"outputPath", absolutePath(options.sqlPath)}});
    if (auto error = replyError(written); !error.empty()) return trouble(error);
    outcome.document["sql"] = absolutePath(options.sqlPath);
  }
  if (!options.reportPath.empty()) {
    // Locked separately from the script, so an interrupt can still get through between the two
    // files.
    std::lock_guard<std::mutex> writing(outputs);
    Json written = road.call({{"type", "db.exportReport"}, {"outputPath", absolutePath(options.reportPath)}});
    if (auto error = replyError(written); !error.empty()) return trouble(error);
    outcome.document["report"] = absolutePath(options.reportPath);
  }
  return outcome;
}

std::string previewOf(const Json& side) {
  // A side that is not an object is missing. The words keep it apart from a present side without a
  // preview, which gives an empty string.
  if (!side.is_object()) return "(absent)";
  return side.value("preview", std::string());
}

// Walks the difference tree depth first from `row`, listing every differing leaf (a value,
// a member or element present on one side only, or a value that changed kind).
bool walkJson(RoadClient& road, const Json& row, Json& differences, std::string& error) {
  const std::string status = row.value("status", "same");
  if (status == "same") return true;
  // Only a changed row with children is descended into. An object or array present on one side is
  // one difference, however much it holds, and so is a value that changed kind.
  if (status == "changed" && row.value("hasChildren", false)) {
    // The visitor passes on each child's own result, and all levels write to the same error
    // string, so the message of a failure deep in the tree is still there for compareJson. The
    // recursion goes as deep as the changed parts are nested.
    return forEachChildRow(
        road, row.value("id", ""), true, [&](const Json& child) { return walkJson(road, child, differences, error); },
        error);
  }
  // The row must have both "a" and "b", even if null, since operator[] on a const Json does not
  // accept a missing key.
  differences.push_back({{"path", row.value("id", "")}, {"status", status}, {"left", previewOf(row["a"])},
                         {"right", previewOf(row["b"])}});
  return true;
}

Outcome compareJson(RoadClient& road, const DiffOptions& options, const Painter& painter,
                    const std::function<void(const Json&)>& progress, std::mutex& outputs) {
  Json result;
  if (std::string error = openPair(road, "json.open", options, progress, result); !error.empty()) return trouble(error);

  // The full list is gathered before --limit plays a part, so the status and the printed count are
  // exact however low the limit is.
  Json differences = Json::array();
  std::string error;
  const Json root = result.value("root", Json());
  if (root.is_object() && !walkJson(road, root, differences, error)) return trouble(error);
  Outcome outcome;
  if (!options.patchPath.empty()) {
    Json patch;
    if (!buildJsonPatch(road, root, absolutePath(options.right), patch, error)) {
      return trouble(error);
    }
    // By default dump throws on text that is not valid UTF-8; the replace handler writes the
    // replacement character U+FFFD in its place.
    const std::string text = patch.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    // Taken only now that the patch text is complete, so an interrupt waits for the write alone
    // and not for the building of the patch.
    std::lock_guard<std::mutex> writing(outputs);
    if (std::string fault = writeOutputFile(options.patchPath, text); !fault.empty()) return trouble(fault);
    outcome.document["patch"] = absolutePath(options.patchPath);
  }
  outcome.status = differences.empty() ? kEqual : kDifferent;
  outcome.document["differences"] = differences;
  const std::size_t count = differences.size();
  outcome.text = count == 1 ? "1 difference\n" : std::to_string(count) + " differences\n";
  std::size_t shown = 0;
  for (const Json& difference : differences) {
    // With 120 differences and a limit of 50 this prints 50 lines, and the closing line says that
    // 70 more exist. A limit of 0 leaves just the count and that closing line.
    if (shown == static_cast<std::size_t>(options.limit)) break;
    ++shown;
    const std::string status = difference["status"];
    outcome.text += painter.paint(statusMark(status) + " " + difference["path"].get<std::string>() + ": " +
                                      difference["left"].get<std::string>() + " → " +
                                      difference["right"].get<std::string>(),
                                  statusColour(status)) +
                    "\n";
  }
  if (shown < count) outcome.text += "… and " + std::to_string(count - shown) + " more (--limit N shows more)\n";
  return outcome;
}

// Lists a folder below one root, as relative paths; folders end in "/".
bool listFolder(RoadClient& road, const char* side, const std::string& relative, std::map<std::string, bool>& entries,
                std::string& error) {
  Json reply = road.call({{"type", "fs.list"}, {"side", side}, {"path", relative}});
  // One unreadable folder fails the listing as a whole: a partial tree would make entries look as
  // if they were missing on this side.
  if (error = replyError(reply); !error.empty()) return false;
  for (const Json& entry : reply.value("entries", Json::array())) {
    // The key has no slash at its end, even for a folder; the mapped flag tells the two apart, and
    // compareFolders adds the slash when it prints. A folder "a" holding "b.txt" gives the keys
    // "a" and "a/b.txt".
    const std::string path = (relative.empty() ? "" : relative + "/") + entry.value("name", "");
    const bool folder = entry.value("dir", false);
    entries[path] = folder;
    if (folder && !listFolder(road, side, path, entries, error)) return false;
  }
  return true;
}

// Lists both trees in full, merges the names into one sorted set and settles each name from the
// two maps. Only files present on both sides need their contents compared, and one failed
// comparison makes the run trouble.
Outcome compareFolders(RoadClient& road, const Painter& painter) {
  std::map<std::string, bool> left;
  std::map<std::string, bool> right;
  std::string error;
  if (!listFolder(road, "left", "", left, error) || !listFolder(road, "right", "", right, error))
    return trouble(error);
  std::set<std::string> names;
  for (const auto& [name, folder] : left) names.insert(name);
  for (const auto& [name, folder] : right) names.insert(name);

  Outcome outcome;
  Json entries = Json::array();
  // For "a/b/c.txt" the parents tried are "a/b" and then "a". If one of them is present here and
  // absent there, that folder has its own line and the name is dropped. A folder facing a file of
  // the same name is not absent on the other side, so its contents are still listed one by one.
  auto underOneSided = [&](const std::string& name, const std::map<std::string, bool>& present,
                           const std::map<std::string, bool>& absent) {
    // Like diff -rq, a folder present on one side only is listed once, not its contents.
    for (auto slash = name.rfind('/'); slash != std::string::npos; slash = name.rfind('/', slash - 1)) {
      std::string parent = name.substr(0, slash);
      if (present.count(parent) && !absent.count(parent)) return true;
      // At position 0, slash - 1 would wrap round to npos and rfind would start again from the end
      // of the name, without end.
      if (slash == 0) break;
    }
    return false;
  };
  for (const std::string& name : names) {
    auto inLeft = left.find(name);
    auto inRight = right.find(name);
    std::string status;
    if (inRight == right.end()) {
      if (underOneSided(name, left, right)) continue;
      status = "leftOnly";
    } else if (inLeft == left.end()) {
      if (underOneSided(name, right, left)) continue;
      status = "rightOnly";
    } else if (inLeft->second != inRight->second) {
      status = "changed";  // a file on one side, a folder on the other
    } else if (inLeft->second) {
      continue;  // a folder on both sides: its entries speak for it
    } else {
      // One relative name is enough for both sides, as the two launch roots supply the rest. A
      // reply without "same" counts as a difference.
      Json compared = road.call({{"type", "fs.compare"}, {"path", name}});
      if (auto fault = replyError(compared); !fault.empty()) return trouble(fault);
      if (compared.value("same", false)) continue;
      status = "changed";
    }
    // Where a file meets a folder, the left side decides the flag and the printed slash; the right
    // side is asked only when the left has no such name.
    const bool folder = inLeft != left.end() ? inLeft->second : inRight->second;
    entries.push_back({{"path", name}, {"status", status}, {"folder", folder}});
    outcome.text += painter.paint(statusMark(status) + " " + name + (folder ? "/" : ""), statusColour(status)) + "\n";
  }
  outcome.status = entries.empty() ? kEqual : kDifferent;
  outcome.document["entries"] = entries;
  return outcome;
}

bool readWhole(RoadClient& road, const char* side, std::string& text, std::string& error) {
  // The empty path means the root itself, which in a comparison of two files is the file. It
  // arrives as Base64 in a single reply, so a file above kMaxReadBytes is refused and ends as
  // trouble.
  Json reply = road.call({{"type", "fs.read"}, {"side", side}, {"path", ""}});
  if (error = replyError(reply); !error.empty()) return false;
  text = fs::decodeBase64(reply.value("dataBase64", ""));
  return true;
}

Outcome compareTexts(RoadClient& road, const DiffOptions& options, const Painter& painter) {
  std::string left;
  std::string right;
  std::string error;
  if (!readWhole(road, "left", left, error) || !readWhole(road, "right", right, error)) return trouble(error);
  TextDiff diff = unifiedTextDiff(left, right, options.left, options.right, options.context, painter.on);
  if (!diff.error.empty()) return trouble(diff.error);
  Outcome outcome;
  outcome.status = diff.differs ? kDifferent : kEqual;
  outcome.text = diff.unified;
  // The text form may hold colour codes and the document must not, so a differing pair is diffed a
  // second time with colour off. Equal files get an empty string.
  outcome.document["unified"] =
      diff.differs ? unifiedTextDiff(left, right, options.left, options.right, options.context, false).unified : "";
  return outcome;
}

// Asks just whether the two launched files are the same. Equal files print nothing, as with diff,
// and the document gains no member here, so JSON output holds only the common ones.
Outcome compareBinaries(RoadClient& road, const DiffOptions& options) {
  Json compared = road.call({{"type", "fs.compare"}, {"path", ""}});
  if (auto error = replyError(compared); !error.empty()) return trouble(error);
  Outcome outcome;
  outcome.status = compared.value("same", false) ? kEqual : kDifferent;
  if (outcome.status == kDifferent) outcome.text = "Files " + options.left + " and " + options.right + " differ\n";
  return outcome;
}

const char* kindName(Kind kind) {
  switch (kind) {
    case Kind::Folder:
      return "folders";
    case Kind::Database:
      return "database";
    case Kind::Json:
      return "json";
    case Kind::Text:
      return "text";
    case Kind::Binary:
      return "binary";
  }
  // Reached only by a value outside the enumeration, as the switch names all of its members.
  return "text";
}

}  // namespace

const char* diffUsage() { return kUsage; }

// Options, pair and outputs are checked before anything is created, so a refused command leaves no
// trace on disk. Faults go to err with status 2, and the usage text follows only those in the
// options themselves.
int runDiffCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                   const DiffTerminal& terminal) {
  auto read = readOptions(arguments);
  if (auto* fault = std::get_if<UsageFault>(&read)) {
    err << "zentrel diff: " << fault->message << "\n\n" << kUsage;
    return kTrouble;
  }
  const DiffOptions& options = std::get<DiffOptions>(read);
  const SideKind leftKind = sideKind(options.left);
  const SideKind rightKind = sideKind(options.right);
  std::string fault = pairFault(options.left, options.right, leftKind, rightKind);
  if (fault.empty()) fault = outputFault(options, leftKind, rightKind);
  if (!fault.empty()) {
    err << "zentrel diff: " << fault << "\n";
    return kTrouble;
  }

  Painter painter;
  // JSON output is never coloured. "always" overrides both the terminal test and NO_COLOR, which
  // matter only for "auto".
  painter.on = !options.json && (options.colour == "always" ||
                                 (options.colour == "auto" && terminal.outputIsTerminal && !terminal.noColorSet));
  // Atomic because the interrupt callback reads it while the comparison may be setting it.
  std::atomic<bool> progressShown = false;
  std::function<void(const Json&)> progress;
  // When err is redirected the callback stays empty, so a log is not filled with carriage returns.
  // On a terminal each event returns to the start of the line and erases it, so a shorter text
  // leaves no remains of a longer one.
  if (terminal.errorIsTerminal) {
    progress = [&](const Json& event) {
      err << "\r\x1b[K" << progressLine(event) << std::flush;
      progressShown = true;
    };
  }

  // Every temporary file of this run (the engines' scratch folders, SQLite's own) goes below
  // one folder, so that Ctrl+C can remove them all before the process ends: the running
  // comparison cannot be stopped halfway, only abandoned.
  platform::PrivateTempDir scratch;
  // Has to come before the RoadClient is built, so that the engines already find the new temporary
  // directory when they start work.
  const stdfs::path scratchPath = scratch.ensure(fault);
  if (scratchPath.empty() || !platform::useTemporaryDirectory(scratchPath, fault)) {
    err << "zentrel diff: " << fault << "\n";
    return kTrouble;
  }
  std::mutex outputs;  // held while a file the user named is written: it is finished, never left half
  // Declared after the scratch folder and the mutex, and so destroyed before them, since the
  // callback uses both. It takes the lock and keeps it to the end: a write in progress finishes
  // first, and no new one can begin.
  platform::InterruptWatch interrupts([&](int) {
    std::lock_guard<std::mutex> writing(outputs);
    std::error_code ignored;
    stdfs::remove_all(scratchPath, ignored);
    err << (progressShown ? "\r\x1b[K" : "") << "zentrel diff: interrupted\n" << std::flush;
    // Skips destructors and exit handlers, which would take objects away from the comparison still
    // running. For the same reason the scratch folder is removed by hand above.
    std::_Exit(kInterrupted);
  });

  LaunchOptions launch;
  // The engines get absolute paths, while the messages and the document name the two sides as the
  // user typed them.
  launch.left = absolutePath(options.left);
  launch.right = absolutePath(options.right);
  Outcome outcome;
  {
    // The inner scope ends the client before the progress line is cleared and the result printed.
    RoadClient road(launch);
    // Both kinds are equal by now, so the left one chooses for the pair.
    switch (leftKind.kind) {
      case Kind::Database:
        outcome = compareDatabases(road, options, painter, progress, outputs);
        break;
      case Kind::Json:
        outcome = compareJson(road, options, painter, progress, outputs);
        break;
      case Kind::Folder:
        outcome = compareFolders(road, painter);
        break;
      case Kind::Text:
        outcome = compareTexts(road, options, painter);
        break;
      case Kind::Binary:
        outcome = compareBinaries(road, options);
        break;
    }
  }
  if (progressShown) err << "\r\x1b[K" << std::flush;
  if (outcome.status == kTrouble) {
    err << "zentrel diff: " << outcome.error << "\n";
    return kTrouble;
  }
  if (options.json) {
    // The common members go into a copy, after the comparison's own. "different" repeats the exit
    // status for scripts that keep only the document.
    Json document = outcome.document;
    document["kind"] = kindName(leftKind.kind);
    document["left"] = options.left;
    document["right"] = options.right;
    document["different"] = outcome.status == kDifferent;
    out << document.dump(2) << "\n";
  } else {
    out << outcome.text;
  }
  out.flush();
  return outcome.status;
}

}  // namespace zt::app
