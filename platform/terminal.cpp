/*
 * Answers both queries straight from the C library, keeping nothing between calls.
 */
#include "platform/terminal.h"

#include <unistd.h>

#include <cstdlib>

namespace zt::platform {

bool isTerminal(StandardStream stream) {
  return isatty(stream == StandardStream::output ? STDOUT_FILENO : STDERR_FILENO) == 1;
}

std::optional<std::string> environmentValue(const char* name) {
  const char* value = std::getenv(name);
  // Building a std::string from a null pointer is undefined behaviour.
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace zt::platform
