#include "json_diff/decoded_strings.h"

#include <cstring>

namespace zt::json {

std::size_t DecodedStrings::append(std::string_view text) {
  char* at = nullptr;
  if (text.size() > kBlockSize / 4) {
    // A long text gets a block of its own; short texts after it start a new shared block,
    // which keeps the blocks in the order of their texts (the rest of the old one was never
    // touched, so it costs no memory).
    blocks.push_back({std::make_unique_for_overwrite<char[]>(text.size()), text.size(), false});
    at = blocks.back().bytes.get();
    free = nullptr;
    freeBytes = 0;
  } else {
    if (text.size() > freeBytes || free == nullptr) {
      blocks.push_back({std::make_unique_for_overwrite<char[]>(kBlockSize), kBlockSize, true});
      free = blocks.back().bytes.get();
      freeBytes = kBlockSize;
    }
    at = free;
    free += text.size();
    freeBytes -= text.size();
  }
  if (!text.empty()) std::memcpy(at, text.data(), text.size());
  entries.emplace_back(at, text.size());
  return entries.size() - 1;
}

void DecodedStrings::truncate(std::size_t count) {
  if (count >= entries.size()) return;
  const char* cut = entries[count].data();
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
  std::vector<std::string_view>().swap(entries);
  free = nullptr;
  freeBytes = 0;
}

}  // namespace zt::json
