// The handlers of fs.*: "side" (default "left") and "path" (default "", the root itself)
// read, then the file-system bridge called; it authorizes the path and keeps the roots.
#include "core/command_handlers.h"
#include "core/dispatcher.h"

namespace zt::core {

namespace {

// Owns both strings, so the string_view parameters of the bridge's methods have something to point
// at for as long as the call runs.
struct FileArguments {
  std::string side;
  std::string path;
};

// The braces evaluate left to right, so "side" is read before "path".
FileArguments readFileArguments(ParameterReader& parameters) {
  return FileArguments{parameters.string("side", "left"), parameters.string("path")};
}

// Runs `act` on the bridge with the request's side and path, when there is a bridge and the
// parameters are sound.
template <typename Act>
HandlerResult withPath(CommandCall& call, Act act) {
  // Without a bridge the call ends here, before side and path are read.
  if (!call.services.fileSystem) return notServedHere(call);
  const FileArguments arguments = readFileArguments(call.parameters);
  // Has to come after the reads, because they are what the check judges. It also covers whatever
  // the handler read before calling withPath, such as dataBase64 in fsWrite.
  if (!call.parameters.ok()) return {};
  return act(*call.services.fileSystem, arguments);
}

}  // namespace

// Takes no parameters, so it tests for the bridge itself instead of going through withPath.
HandlerResult fsSession(CommandCall& call) {
  if (!call.services.fileSystem) return notServedHere(call);
  return call.services.fileSystem->session();
}

HandlerResult fsRead(CommandCall& call) {
  return withPath(call, [&](const fs::FsBridge& bridge, const FileArguments& arguments) -> HandlerResult {
    // The id goes along because a successful read returns the complete reply text with the id
    // already in it. A refusal or failure returns a Json object instead, and the two alternatives
    // must be kept apart.
    std::variant<std::string, Json> read = bridge.read(call.request.id, arguments.side, arguments.path);
    if (auto* text = std::get_if<std::string>(&read)) return ReplyText{std::move(*text)};
    return std::get<Json>(std::move(read));
  });
}

HandlerResult fsWrite(CommandCall& call) {
  // Read before withPath, so that its ok() check stops an unsound value before the bridge is asked
  // to write. It stays a view, which keeps a large payload from being copied here.
  const std::string_view dataBase64 = call.parameters.stringView("dataBase64");
  return withPath(call, [&](const fs::FsBridge& bridge, const FileArguments& arguments) -> HandlerResult {
    return bridge.write(arguments.side, arguments.path, dataBase64);
  });
}

HandlerResult fsList(CommandCall& call) {
  return withPath(call, [](const fs::FsBridge& bridge, const FileArguments& arguments) -> HandlerResult {
    return bridge.list(arguments.side, arguments.path);
  });
}

HandlerResult fsStat(CommandCall& call) {
  return withPath(call, [](const fs::FsBridge& bridge, const FileArguments& arguments) -> HandlerResult {
    return bridge.stat(arguments.side, arguments.path);
  });
}

HandlerResult fsMkdir(CommandCall& call) {
  return withPath(call, [](const fs::FsBridge& bridge, const FileArguments& arguments) -> HandlerResult {
    return bridge.makeFolder(arguments.side, arguments.path);
  });
}

HandlerResult fsDelete(CommandCall& call) {
  return withPath(call, [](const fs::FsBridge& bridge, const FileArguments& arguments) -> HandlerResult {
    return bridge.remove(arguments.side, arguments.path);
  });
}

// Takes one path and looks it up under both roots. The side is still read by withPath, but its
// value is not passed on.
HandlerResult fsCompare(CommandCall& call) {
  return withPath(call, [](const fs::FsBridge& bridge, const FileArguments& arguments) -> HandlerResult {
    return bridge.compare(arguments.path);
  });
}

HandlerResult fsHash(CommandCall& call) {
  return withPath(call, [](const fs::FsBridge& bridge, const FileArguments& arguments) -> HandlerResult {
    return bridge.hash(arguments.side, arguments.path);
  });
}

}  // namespace zt::core
