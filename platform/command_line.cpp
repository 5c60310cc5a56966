#include "platform/command_line.h"

namespace zt::platform {

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  if (argc <= 1) return {};
  return std::vector<std::string>(argv + 1, argv + argc);
}

void useBinaryStandardStreams() {}  // POSIX streams never translate line ends

}  // namespace zt::platform
