#include "json_diff/decoded_strings.h"

#include <cstring>

namespace zt::json {

std::size_t DecodedStrings::append(std::string_view text) {
  unsigned char prefix[10];
  std::size_t prefixLength = 0;
  std::size_t rest = text.size();
  do {
    prefix[prefixLength++] = static_cast<unsigned char>((rest & 0x7F) | (rest > 0x7F ? 0x80 : 0));
    rest >>= 7;
  } while (rest != 0);
  const std::size_t needed = prefixLength + text.size();
  char* at = nullptr;
  if (needed > kBlockSize / 4) {
    // A long text gets a block of its own; short texts after it start a new shared block,
    // which keeps the blocks in the order of their texts (the rest of the old one was never
    // touched, so it costs no memory).
    blocks.push_back({std::make_unique_for_overwrite<char[]>(needed), needed, false});
    at = blocks.back().bytes.get();
    free = nullptr;
    freeBytes = 0;
  } else {
    if (needed > freeBytes || free == nullptr) {
      blocks.push_back({std::make_unique_for_overwrite<char[]>(kBlockSize), kBlockSize, true});
      free = blocks.back().bytes.get();
      freeBytes = kBlockSize;
    }
    at = free;
    free += needed;
    freeBytes -= needed;
  }
  std::memcpy(at, prefix, prefixLength);
  if (!text.empty()) std::memcpy(at + prefixLength, text.data(), text.size());
  entries.push_back(at);
  return entries.size() - 1;
}

void DecodedStrings::truncate(std::size_t count) {
  if (count >= entries.size()) return;
  const char* cut = entries[count];
  entries.resize(count);
  while (!blocks.empty() && !blocks.back().holds(cut)) blocks.pop_back();
  if (blocks.empty() || !blocks.back().shared) {
    if (!blocks.empty()) blocks.pop_back();
    free = nullptr;
    freeBytes = 0;
    return;
  }
  Block& last = blocks.back();
  free = const_cast<char*>(cut);
  freeBytes = last.size - static_cast<std::size_t>(cut - last.bytes.get());
}

void DecodedStrings::appendAll(DecodedStrings&& other) {
  entries.insert(entries.end(), other.entries.begin(), other.entries.end());
  for (Block& block : other.blocks) blocks.push_back(std::move(block));
  // The other store's newest block is the newest here now; this store's own one is left
  // where it is, which keeps the blocks in the order of their texts.
  free = other.free;
  freeBytes = other.freeBytes;
  other.blocks.clear();
  other.clear();
}

void DecodedStrings::clear() {
  std::vector<Block>().swap(blocks);
  std::vector<const char*>().swap(entries);
  free = nullptr;
  freeBytes = 0;
}

}  // namespace zt::json
