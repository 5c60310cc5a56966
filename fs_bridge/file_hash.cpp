/*
 * Feeds the file to a streaming XXH3 state one chunk at a time and prints the digest as hex.
 * Failures of the hash library and of reading both end in nullopt.
 */
#include "fs_bridge/file_hash.h"

#include <xxhash.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace zt::fs {

namespace {

constexpr std::size_t kChunkBytes = 256 * 1024;

struct StateDeleter {
  void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
};

}  // namespace

std::optional<std::string> hashFile(platform::ReadableFile& file) {
  std::unique_ptr<XXH3_state_t, StateDeleter> state(XXH3_createState());
  if (!state || XXH3_128bits_reset(state.get()) == XXH_ERROR) return std::nullopt;
  std::vector<char> buffer(kChunkBytes);
  for (;;) {
    std::ptrdiff_t count = file.readFull(buffer.data(), buffer.size());
    if (count < 0) return std::nullopt;
    if (count > 0 && XXH3_128bits_update(state.get(), buffer.data(), static_cast<std::size_t>(count)) == XXH_ERROR)
      return std::nullopt;
    // A short read marks the end; a file of exactly one chunk takes a second read, which returns
    // 0.
    if (static_cast<std::size_t>(count) < buffer.size()) break;
  }
  const XXH128_hash_t digest = XXH3_128bits_digest(state.get());
  // Two halves of 16 zero-padded digits plus the terminator.
  char text[33];
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(digest.high64),
                static_cast<unsigned long long>(digest.low64));
  return std::string(text, 32);
}

}  // namespace zt::fs
