// The decoded forms of the keys and strings of a document that contained escape sequences.
// Append-only: texts are copied into large blocks that never move, so every view handed out
// stays valid until clear(), however many texts follow. One small entry per text and no
// allocation per text, which matters for documents with millions of escaped strings.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace zt::json {

class DecodedStrings {
 public:
  DecodedStrings() = default;
  DecodedStrings(const DecodedStrings&) = delete;
  DecodedStrings& operator=(const DecodedStrings&) = delete;
  DecodedStrings(DecodedStrings&&) = default;
  DecodedStrings& operator=(DecodedStrings&&) = default;

  // Copies text in; returns its index (the previous size()).
  std::size_t append(std::string_view text);
  std::string_view operator[](std::size_t index) const { return entries[index]; }
  std::string_view back() const { return entries.back(); }
  std::size_t size() const { return entries.size(); }
  bool empty() const { return entries.empty(); }
  void reserve(std::size_t count) { entries.reserve(count); }
  // Releases every text and block.
  void clear();

 private:
  static constexpr std::size_t kBlockSize = 1 << 20;

  std::vector<std::unique_ptr<char[]>> blocks;
  char* free = nullptr;       // next unused byte of the newest shared block
  std::size_t freeBytes = 0;  // bytes left there
  std::vector<std::string_view> entries;
};

}  // namespace zt::json
