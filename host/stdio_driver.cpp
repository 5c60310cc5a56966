#include "host/stdio_driver.h"

#include <istream>
#include <mutex>
#include <ostream>

#include "host/request_road.h"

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

  {
    // Without a window no dialog can be made and no link is opened; the road drains its
    // queue when this block ends, before the output goes.
    RequestRoad road(launch, writeLine, WindowActions{});
    std::string line;
    while (std::getline(input, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (isBlank(line)) continue;
      road.receive(line);
    }
  }
  return 0;
}

}  // namespace zt::app
