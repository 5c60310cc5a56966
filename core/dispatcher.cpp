/*
 * Turns one request text into one reply text: parse, look up the command, run its handler, wrap
 * what it returns. Exceptions thrown on the way become error replies, so the page still hears
 * back. The services held here, including the active engine and the cancel signal, are shared by
 * successive commands.
 */
#include "core/dispatcher.h"

#include <exception>
#include <new>
#include <utility>

namespace zt::core {

namespace {

// The reply of a command whose handler returned a result object.
Json wrapResult(const Command& command, const Json& id, Json result) {
  // Without a failure code in the table, a result with an "error" member goes on below as a
  // success.
  if (!command.failureCode.empty() && result.is_object() && result.contains("error")) {
    const Json& error = result["error"];
    auto code = result.find("code");
    std::string failureCode = code != result.end() && code->is_string() ? code->get<std::string>()
                                                                         : std::string(command.failureCode);
    // An error that is not a string is sent as its JSON text.
    return makeErrorReply(id, failureCode, error.is_string() ? error.get<std::string>() : error.dump());
  }
  Json reply;
  if (command.resultMember.empty()) {
    reply = result.is_object() ? std::move(result) : Json::object();
  } else {
    reply = Json::object();
    reply[std::string(command.resultMember)] = std::move(result);
  }
  // Set last, so type and id replace result members of the same name.
  reply["type"] = command.replyType;
  reply["id"] = id;
  return reply;
}

// The reply for whatever was thrown while a command ran (allocation included).
std::string failureReply(const Command* command, const Json& id, std::exception_ptr thrown) {
  // Kept when the thrown object is not a standard exception.
  std::string what = "unknown error";
  try {
    std::rethrow_exception(thrown);
  } catch (const std::bad_alloc&) {
    what = "out of memory";
  } catch (const std::exception& error) {
    what = error.what();
  } catch (...) {
  }
  try {
    // A null command means the failure came outside a handler. For db.open, which has no failure
    // code, running out of memory gives INTERNAL_ERROR and "db.open failed: out of memory".
    std::string code = command && !command->failureCode.empty() ? std::string(command->failureCode) : "INTERNAL_ERROR";
    std::string name = command ? std::string(command->name) : std::string("request");
    return toReplyText(makeErrorReply(id, code, name + " failed: " + what));
  } catch (...) {
    // Not even the reply could be built; a fixed text still carries a reply.
    return R"({"code":"INTERNAL_ERROR","id":null,"message":"out of memory","type":"error"})";
  }
}

}  // namespace

Dispatcher::Dispatcher(fs::FsBridge* fileSystem, HostCommandHandler* host) {
  services.fileSystem = fileSystem;
  services.host = host;
}

std::string Dispatcher::unknownCommandReply(const Request& request) {
  return toReplyText(makeErrorReply(request.id, "UNKNOWN_COMMAND", "Unsupported command type: " + request.type));
}

std::optional<std::string> Dispatcher::answer(const Command& command, const Request& request,
                                              const ProgressSink& progress) {
  // A cancel reaches only the command the worker runs, never a later one.
  struct RunningCommand {
    // Null for at-once commands, so a cancel request does not count itself as the running command.
    // The destructor reports the end on the exception path too.
    CancelSignal* signal;
    explicit RunningCommand(CancelSignal* running) : signal(running) {
      if (signal) signal->commandStarted();
    }
    ~RunningCommand() {
      if (signal) signal->commandFinished();
    }
  } running(command.answered == Answered::OnWorker ? &services.cancelSignal : nullptr);
  try {
    ParameterReader parameters(request.message, command.name);
    CommandCall call{services, request, parameters, progress};
    HandlerResult result = command.handler(call);
    // Checked before the result, because a handler that stops at a fault returns an empty value
    // that would otherwise be wrapped as a success.
    if (!parameters.ok()) return toReplyText(parameters.errorReply(request.id));
    if (auto* text = std::get_if<ReplyText>(&result)) return std::move(text->text);
    // The call and its parameters end with this function, so a handler that posts later must not
    // keep references to them.
    if (std::holds_alternative<PostedLater>(result)) return std::nullopt;
    return toReplyText(wrapResult(command, request.id, std::get<Json>(std::move(result))));
  } catch (...) {
    return failureReply(&command, request.id, std::current_exception());
  }
}

std::string Dispatcher::handleRequest(const std::string& requestText, const ProgressSink& progress) {
  try {
    Json error;
    std::optional<Request> request = readRequest(requestText, error);
    if (!request) return toReplyText(error);
    const Command* command = findCommand(request->type);
    if (!command) return unknownCommandReply(*request);
    // An empty string tells the caller that the reply is posted later.
    return answer(*command, *request, progress).value_or(std::string());
  } catch (...) {
    // No id is passed, since the request may have failed before its id was read.
    return failureReply(nullptr, nullptr, std::current_exception());
  }
}

}  // namespace zt::core
