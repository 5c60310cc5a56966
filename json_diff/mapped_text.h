// The bytes of one document: a read-only mapping of the file while it is unchanged, or an
// owned buffer once copied or edited. Invariant: at least kPadding bytes past the end of the
// text are readable (zero in an owned buffer), as the parser requires. Move-only.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/mapped_file.h"

namespace zt::json {

class MappedText {
 public:
  static constexpr std::size_t kPadding = 64;

  MappedText() = default;
  // A moved-from text is empty.
  MappedText(MappedText&& other) noexcept;
  MappedText& operator=(MappedText&& other) noexcept;
  MappedText(const MappedText&) = delete;
  MappedText& operator=(const MappedText&) = delete;

  // Releases what was held, then maps the file (or copies it when the last page leaves
  // fewer than kPadding bytes). Returns the failure message, or nothing on success.
  std::optional<std::string> mapFile(const std::filesystem::path& path);
  // Drops the text: no bytes, no mapping.
  void release();
  // Copies a mapped view into an owned buffer and closes the mapping; no-op when owned.
  void makeOwned();
  // Replaces the text by these bytes. Any mapping is closed.
  void assignOwned(const std::string& bytes);
  // Replaces the text by `length` bytes that `write` puts at the pointer it is given, in
  // memory that was never written (the padding is zeroed here); the current text stays
  // readable until `write` returns, then any mapping is closed. An edit of a text of
  // gigabytes makes its new text this way, each byte written once.
  void assignOwned(std::size_t length, const std::function<void(char*)>& write);

  // (pointer, length) of the current bytes; empty when there are none.
  std::string_view textView() const;
  std::size_t length() const { return textView().size(); }
  // Readable bytes from textView().data(): owned length + kPadding, or the mapped size.
  std::size_t paddedCapacity() const;
  // 3 when the text starts with a UTF-8 byte-order mark (and is longer than 2 bytes).
  std::size_t bomLength() const;
  bool isOwned() const { return owned; }
  bool isMapped() const { return !owned && mapping.data() != nullptr; }

 private:
  platform::MappedFile mapping;
  std::unique_ptr<char[]> ownedBuffer;  // text followed by kPadding zero bytes when owned
  std::size_t ownedLength = 0;
  bool owned = false;
};

}  // namespace zt::json
