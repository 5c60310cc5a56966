#include "platform/available_memory.h"

#include <windows.h>

namespace zt::platform {

std::optional<std::uint64_t> availableMemoryBytes() {
  // Physical memory not in use plus what the system would give back from its caches, as
  // MemAvailable counts it on Linux.
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return std::nullopt;
  return status.ullAvailPhys;
}

}  // namespace zt::platform
