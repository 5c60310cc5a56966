// The handlers the command table names, grouped by the files that hold them:
// database_commands.cpp (db.*, table.*), json_commands.cpp (json.*), file_commands.cpp
// (fs.*), command_table.cpp (ping, getAppInfo, cancel). The host commands are answered by the
// handler the host injects (host_command_handler.h). Each follows the rules of
// command_table.h.
#pragma once

#include "core/command_table.h"

namespace zt::core {

HandlerResult ping(CommandCall& call);
HandlerResult getAppInfo(CommandCall& call);
// Raises the cancel signal of the command the worker runs; "running" false when none runs.
HandlerResult cancel(CommandCall& call);

HandlerResult dbOpen(CommandCall& call);
HandlerResult dbStructure(CommandCall& call);
HandlerResult tableCompare(CommandCall& call);
HandlerResult tablePage(CommandCall& call);
HandlerResult migrationSql(CommandCall& call);
HandlerResult applySync(CommandCall& call);
HandlerResult exportReport(CommandCall& call);
HandlerResult copyRows(CommandCall& call);

HandlerResult jsonOpen(CommandCall& call);
HandlerResult jsonChildren(CommandCall& call);
HandlerResult jsonSlice(CommandCall& call);
HandlerResult jsonSetMatch(CommandCall& call);
HandlerResult jsonStepDiff(CommandCall& call);
HandlerResult jsonCopyNodes(CommandCall& call);
HandlerResult jsonUndo(CommandCall& call);
HandlerResult jsonRedo(CommandCall& call);
HandlerResult jsonSave(CommandCall& call);
HandlerResult jsonSwap(CommandCall& call);

HandlerResult fsSession(CommandCall& call);
HandlerResult fsRead(CommandCall& call);
HandlerResult fsWrite(CommandCall& call);
HandlerResult fsList(CommandCall& call);
HandlerResult fsStat(CommandCall& call);
HandlerResult fsMkdir(CommandCall& call);
HandlerResult fsDelete(CommandCall& call);
HandlerResult fsCompare(CommandCall& call);
HandlerResult fsHash(CommandCall& call);

// The UNKNOWN_COMMAND failure of a command whose answerer (the bridge or the host) is not
// attached to this dispatcher.
HandlerResult notServedHere(const CommandCall& call);

}  // namespace zt::core
