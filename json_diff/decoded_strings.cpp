#include "json_diff/decoded_strings.h"

#include <cstring>

namespace zt::json {

std::size_t DecodedStrings::append(std::string_view text) {
  char* at = nullptr;
  if (text.size() > kBlockSize / 4) {
    // A long text gets a block of its own, so the shared block is not abandoned half-used.
    blocks.push_back(std::make_unique_for_overwrite<char[]>(text.size()));
    at = blocks.back().get();
  } else {
    if (text.size() > freeBytes) {
      blocks.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
      free = blocks.back().get();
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

void DecodedStrings::clear() {
  std::vector<std::unique_ptr<char[]>>().swap(blocks);
  std::vector<std::string_view>().swap(entries);
  free = nullptr;
  freeBytes = 0;
}

}  // namespace zt::json
