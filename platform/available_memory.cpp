/*
 * Parses the kernel's memory texts without reading any file itself. Both readings go through one
 * number parser, and a text without a usable number gives nothing rather than zero.
 */
#include "platform/available_memory.h"

#include <charconv>
#include <string>

namespace zt::platform {

namespace {

std::optional<std::uint64_t> leadingNumber(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data() + first, text.data() + text.size(), value);
  (void)end;
  // A number too large for 64 bits is an error too, so it reads as nothing instead of a wrong
  // value.
  if (error != std::errc()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::uint64_t> memAvailableOf(std::string_view meminfo) {
  constexpr std::string_view kKey = "MemAvailable:";
  for (std::size_t at = 0; at < meminfo.size();) {
    std::size_t end = meminfo.find('\n', at);
    if (end == std::string_view::npos) end = meminfo.size();
    const std::string_view line = meminfo.substr(at, end - at);
    if (line.substr(0, kKey.size()) == kKey) {
      const auto kilobytes = leadingNumber(line.substr(kKey.size()));
      if (!kilobytes) return std::nullopt;
      // The figure counts units of 1024 bytes: "MemAvailable: 2048 kB" gives 2097152.
      return *kilobytes * 1024;
    }
    at = end + 1;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> cgroupRoomOf(std::string_view memoryMax, std::string_view memoryCurrent) {
  const auto limit = leadingNumber(memoryMax);  // "max" (no limit) reads as no number
  const auto used = leadingNumber(memoryCurrent);
  if (!limit || !used) return std::nullopt;
  // Usage can exceed the limit, and the unsigned difference would then wrap to a huge number:
  // limit 100 with 130 used gives 0.
  return *limit > *used ? *limit - *used : 0;
}

}  // namespace zt::platform
