// How much memory this process can still take before the system runs short: the kernel's
// estimate of available memory, lowered to what the process's control group still allows
// (on Windows, the physical memory that can be reused at once).
// For refusing work that could not fit before it starts allocating; nothing is reserved.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zt::platform {

// Bytes available now, or nothing when the system does not say.
std::optional<std::uint64_t> availableMemoryBytes();

// The readings behind it, for testing: MemAvailable of a /proc/meminfo text, and a cgroup
// memory.max text ("max" or a byte count) with the memory.current text beside it.
std::optional<std::uint64_t> memAvailableOf(std::string_view meminfo);
std::optional<std::uint64_t> cgroupRoomOf(std::string_view memoryMax, std::string_view memoryCurrent);

}  // namespace zt::platform
