// Every command a page can send, found from its name in one table: the reply type, the
// member that carries the result, the failure code, whether it is answered at once where
// the message arrives or in turn on the request worker, and the handler. The table's order
// is the order of getAppInfo's "capabilities". A newcomer looks a command up in
// command_table.cpp and follows its handler from there.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "protocol/parameter_reader.h"
#include "protocol/protocol.h"
#include "protocol/request.h"

namespace zt::core {

struct Services;  // what the handlers act on: the engines, the file-system bridge, the host

// A reply text the handler wrote whole: host commands, and fs.read around its large payload.
struct ReplyText {
  std::string text;
};
// The handler's reply is posted later by someone else (after a dialog, or by a worker task).
struct PostedLater {};

// What a handler gives back: usually its result object, which the dispatcher wraps into the
// command's reply; an object with an "error" member becomes the command's ErrorReply (with
// the code in its "code" member when there is one, else the command's failure code).
using HandlerResult = std::variant<Json, ReplyText, PostedLater>;

// One request being answered. A handler reads its parameters through `parameters` and
// returns at once when the reader has found a fault; the fault becomes the INVALID_PARAMS
// reply, whatever the handler returned.
struct CommandCall {
  Services& services;
  const Request& request;
  ParameterReader& parameters;
  const ProgressSink& progress;  // may be empty
};

using Handler = HandlerResult (*)(CommandCall& call);

enum class Answered {
  OnWorker,  // queued, and answered in arrival order by the request worker
  AtOnce,    // answered where the message arrives, never queued; touches no engine
};

struct Command {
  std::string_view name;
  std::string_view replyType;
  std::string_view resultMember;  // empty: the result object's members are the reply's own
  std::string_view failureCode;   // empty: a result is always wrapped as a success
  Answered answered;
  Handler handler;
};

// The command named exactly `name` (case-sensitive), or null.
const Command* findCommand(std::string_view name);
// Every command, in capability order.
std::span<const Command> commandTable();

}  // namespace zt::core
