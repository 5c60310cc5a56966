// The decoded forms of the keys and strings of a document that contained escape sequences.
// Texts are copied into large blocks that never move, so every view handed out stays valid
// however many texts follow, until the text is truncated away or clear(). No allocation per
// text and an entry of one pointer, to the text's length written before its bytes: documents
// hold millions of them.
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
  std::string_view operator[](std::size_t index) const { return textAt(entries[index]); }
  std::string_view back() const { return textAt(entries.back()); }
  std::size_t size() const { return entries.size(); }
  bool empty() const { return entries.empty(); }
  void reserve(std::size_t count) { entries.reserve(count); }
  // Drops the texts from `count` on; their bytes are reused by the next ones.
  void truncate(std::size_t count);
  // Takes over the texts of another store after its own (their indices move up by size());
  // views of them stay valid. The other store is left empty.
  void appendAll(DecodedStrings&& other);
  // Releases every text and block.
  void clear();

 private:
  static constexpr std::size_t kBlockSize = 1 << 20;

  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t size;
    bool shared;  // holds short texts; a long text has a block of its own
    bool holds(const char* text) const { return text >= bytes.get() && text <= bytes.get() + size; }
  };

  // In the order the texts were appended: every text lies in the block of the text before
  // it or in a later one, so a truncation drops whole blocks from the end.
  std::vector<Block> blocks;
  char* free = nullptr;       // next unused byte of the newest shared block
  std::size_t freeBytes = 0;  // bytes left there
  // Where each text starts: its length in 7-bit groups, low group first, then its bytes.
  std::vector<const char*> entries;

  static std::string_view textAt(const char* entry) {
    std::size_t length = 0;
    int shift = 0;
    unsigned char byte = 0;
    do {
      byte = static_cast<unsigned char>(*entry++);
      length |= static_cast<std::size_t>(byte & 0x7F) << shift;
      shift += 7;
    } while ((byte & 0x80) != 0);
    return {entry, length};
  }
};

}  // namespace zt::json
