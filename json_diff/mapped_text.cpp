/*
 * Holds a document's bytes either as a file mapping or as a heap buffer, and gives readers one
 * view of both. Loading prefers the mapping and falls back to a padded copy; edits and copies all
 * pass through the writing form of assignOwned, which closes the mapping last.
 */
#include "json_diff/mapped_text.h"

#include <cstring>
#include <utility>

#include "json_diff/fresh_memory.h"

namespace zt::json {

MappedText::MappedText(MappedText&& other) noexcept
    : mapping(std::move(other.mapping)),
      ownedBuffer(std::move(other.ownedBuffer)),
      ownedLength(other.ownedLength),
      owned(other.owned) {
  // The defaulted moves leave plain numbers and flags untouched, so they are cleared by hand to
  // make the source an empty text.
  other.ownedLength = 0;
  other.owned = false;
}

MappedText& MappedText::operator=(MappedText&& other) noexcept {
  if (this != &other) {
    mapping = std::move(other.mapping);
    ownedBuffer = std::move(other.ownedBuffer);
    ownedLength = other.ownedLength;
    owned = other.owned;
    other.ownedLength = 0;
    other.owned = false;
  }
  return *this;
}

// With pages of 4096 bytes, a file of 4000 bytes leaves 96 spare and stays mapped, while one of
// 4050 leaves 46 and is copied.
std::optional<std::string> MappedText::mapFile(const std::filesystem::path& path) {
  release();
  if (auto error = mapping.open(path)) return error;
  const std::size_t size = mapping.size();
  // A mapping of zero length is not possible, so an empty file becomes an owned text of length 0
  // that still has its padding.
  if (size == 0) {
    mapping.reset();
    assignOwned(std::string());
    return std::nullopt;
  }
  if (auto error = mapping.map(path)) {
    mapping.reset();
    return error;
  }
  // The parser reads up to kPadding bytes past the end; the zero tail of the last page
  // serves when it is long enough, otherwise the file is copied into a padded buffer.
  if (mapping.mappedSize() - size < kPadding) makeOwned();
  return std::nullopt;
}

void MappedText::release() {
  mapping.reset();
  ownedBuffer.reset();
  ownedLength = 0;
  owned = false;
}

void MappedText::makeOwned() {
  if (owned) return;
  const char* const mapped = mapping.data();
  const std::size_t length = mapped != nullptr ? mapping.size() : 0;
  assignOwned(length, [&](char* destination) { copyInPieces(destination, mapped, length); });
}

void MappedText::assignOwned(const std::string& bytes) {
  assignOwned(bytes.size(), [&](char* destination) { std::memcpy(destination, bytes.data(), bytes.size()); });
}

void MappedText::assignOwned(std::size_t length, const std::function<void(char*)>& write) {
  // Left uninitialised: a zeroing pass would cost as much as the copy that follows.
  std::unique_ptr<char[]> buffer(new char[length + kPadding]);
  // Runs before any member changes, because the writer may read from the current mapping or
  // buffer, as makeOwned does.
  write(buffer.get());
  std::memset(buffer.get() + length, 0, kPadding);
  mapping.reset();
  ownedBuffer = std::move(buffer);
  ownedLength = length;
  owned = true;
}

std::string_view MappedText::textView() const {
  if (owned) return std::string_view(ownedBuffer.get(), ownedLength);
  if (mapping.data() != nullptr) return std::string_view(mapping.data(), mapping.size());
  return {};
}

std::size_t MappedText::paddedCapacity() const {
  if (owned) return ownedLength + kPadding;
  if (mapping.data() != nullptr) return mapping.mappedSize();
  return 0;
}

std::size_t MappedText::bomLength() const {
  std::string_view text = textView();
  // The casts matter where char is signed: 0xEF would read as -17 and never match.
  if (text.size() > 2 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
      static_cast<unsigned char>(text[2]) == 0xBF) {
    return 3;
  }
  return 0;
}

}  // namespace zt::json
