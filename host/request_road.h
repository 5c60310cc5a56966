// The one road every page message takes, built once by each driver (the desktop window and
// the stdio driver) from a posting function and the window's actions: owns the Dispatcher
// with its engines, the file-system bridge and the request worker, and answers the host
// commands. A message is read once where it arrives. A command the command table marks as
// answered at once (the host commands) is answered there, on the receiving thread, and
// never waits behind the queue; every other message, faulty ones included, is queued and
// answered by the worker in arrival order. Destruction drains the worker before the bridge
// and the engines go.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/dispatcher.h"
#include "core/host_command_handler.h"
#include "core/request_worker.h"
#include "fs_bridge/fs_bridge.h"
#include "host/dialog_choices.h"
#include "host/host_commands.h"
#include "host/launch_options.h"
#include "host/merge_files.h"

namespace zt::app {

// What only a window can do for the host commands; the stdio driver leaves them empty.
struct WindowActions {
  // Runs a file dialog and tells what was chosen. Empty: no dialog can be made here.
  std::function<DialogOutcome(const DialogRequest& request)> runDialog;
  // Opens an http(s) address in the user's browser. Empty: nothing is opened.
  std::function<void(const std::string& address)> openLink;
  // Closes the window once the page has let it go (closeWindow). Empty: there is no window.
  std::function<void()> closeWindow;
  // The local paths of the files the user last dropped onto the window, seen by the window
  // itself (never taken from the page), forgotten once taken. Empty: nothing can be dropped.
  std::function<std::vector<std::string>()> takeDroppedPaths;
};

class RequestRoad : private core::HostCommandHandler {
 public:
  // The launch paths of `launch` become the file-system roots and the launch files. The
  // worker starts at once.
  RequestRoad(const LaunchOptions& launch, core::RequestWorker::PostFunction post, WindowActions window);
  ~RequestRoad() override = default;
  RequestRoad(const RequestRoad&) = delete;
  RequestRoad& operator=(const RequestRoad&) = delete;

  // One page message as received: answered at once or queued. Called on one receiving
  // thread only (the window's, or the stdio driver's reading loop); never throws.
  void receive(const std::string& text);
  // Sends one text of the host's own towards the page. Any thread.
  void postToPage(std::string text) const;
  // The process exit status once the window closed: for a merge, 0 only once a result
  // without conflicts was saved; 0 for every other session.
  int exitStatus() const { return mergePaths.active() ? mergeOutcome.exitStatus() : 0; }

 private:
  core::HandlerResult pickFile(core::CommandCall& call) override;
  core::HandlerResult saveFile(core::CommandCall& call) override;
  core::HandlerResult getLaunchFiles(core::CommandCall& call) override;
  core::HandlerResult openExternal(core::CommandCall& call) override;
  core::HandlerResult setCompareRoots(core::CommandCall& call) override;
  core::HandlerResult writeSavedFile(core::CommandCall& call) override;
  core::HandlerResult closeWindow(core::CommandCall& call) override;
  core::HandlerResult getMergeFiles(core::CommandCall& call) override;
  core::HandlerResult writeMergeResult(core::CommandCall& call) override;
  core::HandlerResult takeDroppedFiles(core::CommandCall& call) override;
  core::HandlerResult answerDialog(core::CommandCall& call, DialogKind kind);
  // Queues a reply that is ready now, so that it keeps its place among the worker's.
  void enqueueReply(std::string text);

  WindowActions window;
  // Receiving thread only: what a launch named (reported once) and what dialogs chose.
  std::string launchLeft;
  std::string launchRight;
  DialogChoices dialogChoices;
  CompareRoots rootsInForce;  // as last accepted here; the worker applies them in turn
  MergePaths mergePaths;
  MergeOutcome mergeOutcome;  // written on the worker, read once the worker is idle

  fs::FsBridge fsBridge;  // worker thread only
  core::Dispatcher dispatcher;
  core::RequestWorker worker;  // last: drains and joins before anything it uses goes
};

}  // namespace zt::app
