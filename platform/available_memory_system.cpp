/*
 * Reads the kernel's memory files afresh on each call, hands their texts to the parsers and keeps
 * the smaller result.
 */
#include "platform/available_memory.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

namespace zt::platform {

namespace {

std::optional<std::string> readText(const char* path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::optional<std::uint64_t> availableMemoryBytes() {
  std::optional<std::uint64_t> available;
  if (const auto meminfo = readText("/proc/meminfo")) available = memAvailableOf(*meminfo);
  const auto memoryMax = readText("/sys/fs/cgroup/memory.max");
  const auto memoryCurrent = readText("/sys/fs/cgroup/memory.current");
  if (memoryMax && memoryCurrent) {
    if (const auto room = cgroupRoomOf(*memoryMax, *memoryCurrent)) {
      // Either reading can stand alone: 8 GiB available with 2 GiB of room gives 2 GiB, and
      // without the first figure the room is the answer.
      available = available ? std::min(*available, *room) : *room;
    }
  }
  return available;
}

}  // namespace zt::platform
