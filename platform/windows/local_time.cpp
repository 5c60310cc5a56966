/*
 * Formats the current local time by a strftime pattern; a failed conversion or more than 127 bytes
 * gives an empty string.
 */
#include "platform/local_time.h"

#include <ctime>

namespace zt::platform {

std::string formatLocalTime(const char* format) {
  std::time_t now = std::time(nullptr);
  std::tm local {};
  if (localtime_s(&local, &now) != 0) return {};
  char text[128];
  std::size_t length = std::strftime(text, sizeof text, format, &local);
  return std::string(text, length);
}

}  // namespace zt::platform
