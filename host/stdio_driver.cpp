#include "host/stdio_driver.h"

#include <istream>
#include <mutex>
#include <ostream>
#include <variant>

#include "core/dispatcher.h"
#include "core/request_worker.h"
#include "fs_bridge/fs_bridge.h"
#include "host/host_commands.h"
#include "host/saved_file_write.h"

namespace zt::app {

namespace {

bool isBlank(const std::string& line) { return line.find_first_not_of(" \t\r") == std::string::npos; }

}  // namespace

int runStdioDriver(std::istream& input, std::ostream& output, const LaunchOptions& launch) {
  std::mutex outputMutex;
  auto writeLine = [&](std::string text) {
    std::lock_guard<std::mutex> lock(outputMutex);
    output << text << '\n';
    output.flush();
  };

  // Reading must not flush the output on its own (std::cin is tied to std::cout): that
  // flush would race with the worker's writes and could repeat a line. Lines are flushed
  // under the mutex instead.
  std::ostream* previousTie = input.tie(nullptr);
  struct RestoreTie {
    std::istream& input;
    std::ostream* tie;
    ~RestoreTie() { input.tie(tie); }
  } restoreTie{input, previousTie};

  std::string launchLeft = launch.left;
  std::string launchRight = launch.right;
  core::Dispatcher dispatcher;
  fs::FsBridge fsBridge(launch.left, launch.right);
  {
    // Declared last so that it drains and joins before the engines are destroyed.
    core::RequestWorker worker(
        [&](const std::string& text, const ProgressSink& progress) { return dispatcher.handleRequest(text, progress); },
        [&](const Json& request) { return fsBridge.handleFsRequest(request); }, writeLine);

    std::string line;
    while (std::getline(input, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (isBlank(line)) continue;
      Json message = Json::parse(line, nullptr, false);
      Json id = requestId(message);
      switch (hostCommandOf(message)) {
        case HostCommand::PickFile:
          writeLine(toReplyText(pickFileFailedReply(id)));
          break;
        case HostCommand::SaveFile:
          writeLine(toReplyText(saveFileFailedReply(id)));
          break;
        case HostCommand::GetLaunchFiles:
          writeLine(toReplyText(launchFilesReply(id, launchLeft, launchRight)));
          break;
        case HostCommand::OpenExternal:
          writeLine(toReplyText(externalOpenedReply(id)));  // nothing is opened without a desktop
          break;
        case HostCommand::CloseWindow:
          writeLine(toReplyText(windowClosingReply(id)));  // there is no window to close
          break;
        case HostCommand::SetCompareRoots:
          // No dialog ever chooses a path here, so no path can become a root.
          writeLine(toReplyText(compareRootsOf(message) ? compareRootsRefusedReply(id) : compareRootsInvalidReply(id)));
          break;
        case HostCommand::WriteSavedFile:
          // Nor any file to write: every path is refused (or the parameters are wrong).
          writeLine(toReplyText(std::get<Json>(savedFileWriteOf(std::move(message), DialogChoices()))));
          break;
        case HostCommand::None:
          worker.enqueueRequest(line);
          break;
      }
    }
  }
  return 0;
}

}  // namespace zt::app
