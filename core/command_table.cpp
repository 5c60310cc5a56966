/*
 * Ties each command name to its handler, its reply shape and its failure code, and answers the few
 * commands that need neither an engine nor the host. The dispatcher finds an entry with
 * findCommand, calls its handler and builds the reply from the entry's other columns, so a row
 * decides how a result reaches the page as well as who computes it. The table is constant, so
 * lookups from several threads need no lock. Host commands share one template, which falls back to
 * the unknown-command reply when no host is attached.
 */
#include "core/command_table.h"

#include "core/command_handlers.h"
#include "core/dispatcher.h"
#include "platform/platform_info.h"
#include "protocol/app_version.h"

namespace zt::core {

namespace {

// A host command: the handler the host injected answers it.
template <HandlerResult (HostCommandHandler::*Method)(CommandCall&)>
HandlerResult host(CommandCall& call) {
  // The table stores plain function pointers, which cannot hold a member function. Each Method
  // therefore gets its own instance of this function, and the host object is looked up at call
  // time, when it may be null.
  return call.services.host ? (call.services.host->*Method)(call) : notServedHere(call);
}

using Host = HostCommandHandler;

// Short names that keep the table's columns aligned. The choice matters: an at-once handler may
// run while the worker is inside an engine, so it must not touch one. The two empty-string columns
// also change the reply. With an empty failure code, as for db.open, an "error" member stays
// inside a success: {"result": {"error": ...}, "type": "opened"}. For table.page the same member
// becomes an error reply with TABLE_PAGE_FAILED, unless the result brings its own code.
constexpr Answered kWorker = Answered::OnWorker;
constexpr Answered kAtOnce = Answered::AtOnce;

// The first 22 entries are the commands every build has offered from the start, in their
// historical order (pages and scripts read getAppInfo's list); later commands follow.
constexpr Command kCommands[] = {
    // name                replyType         resultMember failureCode           answered handler
    {"ping",               "pong",           "",        "",                     kWorker, &ping},
    {"getAppInfo",         "appInfo",        "",        "",                     kWorker, &getAppInfo},
    {"pickFile",           "filePicked",     "",        "DIALOG_FAILED",        kAtOnce, &host<&Host::pickFile>},
    {"saveFile",           "fileSaved",      "",        "DIALOG_FAILED",        kAtOnce, &host<&Host::saveFile>},
    {"db.open",            "opened",         "result",  "",                     kWorker, &dbOpen},
    {"db.structure",       "structure",      "diff",    "",                     kWorker, &dbStructure},
    {"table.compare",      "tableCompared",  "summary", "TABLE_COMPARE_FAILED", kWorker, &tableCompare},
    {"table.page",         "tablePage",      "page",    "TABLE_PAGE_FAILED",    kWorker, &tablePage},
    {"db.migrationSql",    "migrationSql",   "result",  "MIGRATION_FAILED",     kWorker, &migrationSql},
    {"db.applySync",       "syncApplied",    "result",  "APPLY_SYNC_FAILED",    kWorker, &applySync},
    {"db.exportReport",    "reportExported", "result",  "EXPORT_REPORT_FAILED", kWorker, &exportReport},
    {"json.open",          "jsonOpened",     "result",  "",                     kWorker, &jsonOpen},
    {"json.children",      "jsonChildren",   "result",  "JSON_CHILDREN_FAILED", kWorker, &jsonChildren},
    {"json.slice",         "jsonSlice",      "result",  "JSON_SLICE_FAILED",    kWorker, &jsonSlice},
    {"json.setMatch",      "jsonUpdated",    "result",  "JSON_MATCH_FAILED",    kWorker, &jsonSetMatch},
    {"json.stepDiff",      "jsonStep",       "result",  "JSON_STEP_FAILED",     kWorker, &jsonStepDiff},
    {"json.copyNodes",     "jsonUpdated",    "result",  "JSON_COPY_FAILED",     kWorker, &jsonCopyNodes},
    {"json.undo",          "jsonUpdated",    "result",  "JSON_UNDO_FAILED",     kWorker, &jsonUndo},
    {"json.redo",          "jsonUpdated",    "result",  "JSON_REDO_FAILED",     kWorker, &jsonRedo},
    {"json.save",          "jsonSaved",      "result",  "JSON_SAVE_FAILED",     kWorker, &jsonSave},
    {"json.swap",          "jsonUpdated",    "result",  "JSON_SWAP_FAILED",     kWorker, &jsonSwap},
    {"getLaunchFiles",     "launchFiles",    "",        "",                     kAtOnce, &host<&Host::getLaunchFiles>},
    {"openExternal",       "externalOpened", "",        "",                     kAtOnce, &host<&Host::openExternal>},
    {"fs.session",         "fsSession",      "",        "",                     kWorker, &fsSession},
    {"fs.read",            "fsRead",         "",        "FS_READ_FAILED",       kWorker, &fsRead},
    {"fs.write",           "fsWrite",        "",        "FS_WRITE_FAILED",      kWorker, &fsWrite},
    {"fs.list",            "fsList",         "",        "FS_LIST_FAILED",       kWorker, &fsList},
    {"fs.stat",            "fsStat",         "",        "FS_STAT_FAILED",       kWorker, &fsStat},
    {"fs.mkdir",           "fsOk",           "",        "FS_MKDIR_FAILED",      kWorker, &fsMkdir},
    {"fs.delete",          "fsOk",           "",        "FS_DELETE_FAILED",     kWorker, &fsDelete},
    {"fs.compare",         "fsCompare",      "",        "FS_COMPARE_FAILED",    kWorker, &fsCompare},
    {"fs.hash",            "fsHash",         "",        "FS_HASH_FAILED",       kWorker, &fsHash},
    {"setCompareRoots",    "compareRootsSet", "",       "ROOTS_REFUSED",        kAtOnce, &host<&Host::setCompareRoots>},
    {"writeSavedFile",     "savedFileWritten", "",      "WRITE_FAILED",         kAtOnce, &host<&Host::writeSavedFile>},
    {"closeWindow",        "windowClosing",  "",        "",                     kAtOnce, &host<&Host::closeWindow>},
    {"getMergeFiles",      "mergeFiles",     "",        "",                     kAtOnce, &host<&Host::getMergeFiles>},
    {"writeMergeResult",   "savedFileWritten", "",      "WRITE_FAILED",         kAtOnce, &host<&Host::writeMergeResult>},
    {"takeDroppedFiles",   "filesDropped",   "",        "",                     kAtOnce, &host<&Host::takeDroppedFiles>},
    {"cancel",             "cancelRequested", "",       "",                     kAtOnce, &cancel},
    {"db.copyRows",        "rowsCopied",     "result",  "COPY_ROWS_FAILED",     kWorker, &copyRows},
};

}  // namespace

// A linear scan that compares whole names, so an empty or partial name finds nothing. Names must
// stay unique: of two equal ones the first would win. The pointer refers to static storage and
// stays valid for the life of the program.
const Command* findCommand(std::string_view name) {
  for (const Command& command : kCommands)
    if (command.name == name) return &command;
  return nullptr;
}

// A view of the static table itself, not a copy, so it never dangles.
std::span<const Command> commandTable() { return kCommands; }

// Answered on the worker, so the reply also waits for the commands queued before it.
HandlerResult ping(CommandCall&) { return Json{{"version", kAppVersion}, {"engine", kEngineName}}; }

// The capabilities are read from the table, so a new row is announced without a change here. The
// list is the same whether or not a host is attached.
HandlerResult getAppInfo(CommandCall&) {
  Json capabilities = Json::array();
  for (const Command& command : kCommands) capabilities.push_back(command.name);
  return Json{
      {"version", kAppVersion}, {"platform", platform::kPlatformName}, {"capabilities", std::move(capabilities)}};
}

// Has to be answered at once: queued on the worker, it would wait for the very command it is meant
// to stop. It only raises the signal and returns without waiting for that command to end.
HandlerResult cancel(CommandCall& call) { return Json{{"running", call.services.cancelSignal.raise()}}; }

// Returned as finished text so that the dispatcher sends it as it stands; a plain result object
// would be wrapped as a success of the command.
HandlerResult notServedHere(const CommandCall& call) {
  return ReplyText{Dispatcher::unknownCommandReply(call.request)};
}

}  // namespace zt::core
