#include "host/request_road.h"

#include <exception>
#include <optional>
#include <utility>
#include <variant>

#include "host/saved_file_write.h"

namespace zt::app {

RequestRoad::RequestRoad(const LaunchOptions& launch, core::RequestWorker::PostFunction post, WindowActions actions)
    : window(std::move(actions)),
      launchLeft(launch.left),
      launchRight(launch.right),
      rootsInForce{launch.left, launch.right},
      mergePaths(launch.merge),
      fsBridge(launch.left, launch.right),
      dispatcher(&fsBridge, this),
      worker(std::move(post)) {}

void RequestRoad::postToPage(std::string text) const { worker.postToPage(std::move(text)); }

void RequestRoad::enqueueReply(std::string text) {
  worker.enqueue([text = std::move(text)](const ProgressSink&) { return text; });
}

void RequestRoad::receive(const std::string& text) {
  try {
    Json error;
    std::optional<Request> request = readRequest(text, error);
    if (!request) {
      enqueueReply(toReplyText(error));
      return;
    }
    const core::Command* command = core::findCommand(request->type);
    if (!command) {
      enqueueReply(core::Dispatcher::unknownCommandReply(*request));
      return;
    }
    if (command->answered == core::Answered::AtOnce) {
      if (std::optional<std::string> reply = dispatcher.answer(*command, *request, {})) postToPage(std::move(*reply));
      return;
    }
    worker.enqueue([this, command, request = std::move(*request)](const ProgressSink& progress) {
      return dispatcher.answer(*command, request, progress).value_or(std::string());
    });
  } catch (...) {
    // Only running out of memory gets here, before the message could even be read; a fixed
    // text still answers it.
    try {
      postToPage(R"({"code":"INTERNAL_ERROR","id":null,"message":"out of memory","type":"error"})");
    } catch (...) {
    }
  }
}

core::HandlerResult RequestRoad::answerDialog(core::CommandCall& call, DialogKind kind) {
  DialogRequest request = dialogRequestOf(call.parameters, call.request.id, kind);
  if (!call.parameters.ok()) return {};
  DialogOutcome outcome;
  outcome.status = DialogStatus::CreateFailed;
  if (window.runDialog) outcome = window.runDialog(request);
  dialogChoices.record(kind, outcome);
  return core::ReplyText{toReplyText(dialogReply(request, outcome))};
}

core::HandlerResult RequestRoad::pickFile(core::CommandCall& call) { return answerDialog(call, DialogKind::Open); }

core::HandlerResult RequestRoad::saveFile(core::CommandCall& call) { return answerDialog(call, DialogKind::Save); }

core::HandlerResult RequestRoad::getLaunchFiles(core::CommandCall& call) {
  return core::ReplyText{toReplyText(launchFilesReply(call.request.id, launchLeft, launchRight))};
}

core::HandlerResult RequestRoad::openExternal(core::CommandCall& call) {
  call.parameters.requireStrings({"url"});
  if (!call.parameters.ok()) return {};
  const std::string url = call.parameters.string("url");
  if (window.openLink && isOpenableExternalUrl(url)) window.openLink(url);
  return core::ReplyText{toReplyText(externalOpenedReply(call.request.id))};
}

core::HandlerResult RequestRoad::setCompareRoots(core::CommandCall& call) {
  std::optional<CompareRoots> roots = compareRootsOf(call.parameters);
  if (!roots) return {};
  const Json& id = call.request.id;
  // A root in force may stay, on either side (a swap, or one side replaced by a dropped or
  // picked file): nothing becomes readable that the user did not choose.
  auto allowed = [this](const std::string& path) {
    bool inForce = !path.empty() && (path == rootsInForce.left || path == rootsInForce.right);
    return inForce || dialogChoices.wasPicked(path);
  };
  if (!allowed(roots->left) || !allowed(roots->right)) return core::ReplyText{toReplyText(compareRootsRefusedReply(id))};
  rootsInForce = *roots;
  // The bridge belongs to the worker: the change runs there, after every request queued
  // before it and before every one queued after, and its reply follows the same road.
  worker.enqueue([this, id, roots = *roots](const ProgressSink&) {
    fsBridge.resetRoots(roots.left, roots.right);
    return toReplyText(compareRootsSetReply(id, roots));
  });
  return core::PostedLater{};
}

core::HandlerResult RequestRoad::writeSavedFile(core::CommandCall& call) {
  auto checked = savedFileWriteOf(call.parameters, call.request.id, dialogChoices);
  if (!call.parameters.ok()) return {};
  if (auto* refusal = std::get_if<Json>(&checked)) return core::ReplyText{toReplyText(*refusal)};
  // The disk may be slow: the write waits its turn on the worker, never on this thread.
  worker.enqueue([write = std::get<SavedFileWrite>(std::move(checked))](const ProgressSink&) {
    return toReplyText(zt::app::writeSavedFile(write));
  });
  return core::PostedLater{};
}

core::HandlerResult RequestRoad::closeWindow(core::CommandCall& call) {
  // The reply goes out first: closing may take the page with it.
  postToPage(toReplyText(windowClosingReply(call.request.id)));
  if (window.closeWindow) window.closeWindow();
  return core::PostedLater{};
}

core::HandlerResult RequestRoad::getMergeFiles(core::CommandCall& call) {
  // Reading three files may be slow: on the worker, in turn.
  worker.enqueue([this, id = call.request.id](const ProgressSink&) { return toReplyText(mergeFilesReply(id, mergePaths)); });
  return core::PostedLater{};
}

core::HandlerResult RequestRoad::writeMergeResult(core::CommandCall& call) {
  auto checked = mergeResultWriteOf(call.parameters, call.request.id, mergePaths);
  if (!call.parameters.ok()) return {};
  if (auto* refusal = std::get_if<Json>(&checked)) return core::ReplyText{toReplyText(*refusal)};
  worker.enqueue([this, write = std::get<MergeResultWrite>(std::move(checked))](const ProgressSink&) {
    Json reply = zt::app::writeMergeResult(write, mergePaths);
    if (reply["type"] != "error") mergeOutcome.saved(write.resolved);
    return toReplyText(reply);
  });
  return core::PostedLater{};
}

core::HandlerResult RequestRoad::takeDroppedFiles(core::CommandCall& call) {
  std::vector<std::string> paths;
  if (window.takeDroppedPaths) paths = window.takeDroppedPaths();
  // A dropped file is chosen by the user as surely as a picked one, and may become a root.
  for (const std::string& path : paths) dialogChoices.record(DialogKind::Open, DialogOutcome{DialogStatus::Chosen, path});
  return core::ReplyText{toReplyText(filesDroppedReply(call.request.id, paths))};
}

}  // namespace zt::app
