// The commands the host answers itself where a page message arrives, before anything is
// queued: a dialog needs the window's thread, and the page must not wait behind a long
// comparison for one. Implemented by the host and injected into the Dispatcher; called on
// the receiving thread only. Each returns its whole reply, or PostedLater when the reply
// goes out afterwards (from a task on the request worker).
#pragma once

#include "core/command_table.h"

namespace zt::core {

class HostCommandHandler {
 public:
  virtual ~HostCommandHandler() = default;
  virtual HandlerResult pickFile(CommandCall& call) = 0;
  virtual HandlerResult saveFile(CommandCall& call) = 0;
  virtual HandlerResult getLaunchFiles(CommandCall& call) = 0;
  virtual HandlerResult openExternal(CommandCall& call) = 0;
  virtual HandlerResult setCompareRoots(CommandCall& call) = 0;
  virtual HandlerResult writeSavedFile(CommandCall& call) = 0;
  virtual HandlerResult closeWindow(CommandCall& call) = 0;
  virtual HandlerResult getMergeFiles(CommandCall& call) = 0;
  virtual HandlerResult writeMergeResult(CommandCall& call) = 0;
  virtual HandlerResult takeDroppedFiles(CommandCall& call) = 0;
};

}  // namespace zt::core
