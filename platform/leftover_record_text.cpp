/*
 * Writes and reads the two-line record, and decides whether a file found at its path matches it.
 * The first line selects the rule: two numbers demand the same identity, the word demands an empty
 * file.
 */
#include "platform/leftover_record_text.h"

#include <charconv>

namespace zt::platform {

namespace {

constexpr std::string_view kBeforeCreation = "empty";

}  // namespace

std::string formatLeftoverRecord(const LeftoverRecordText& record) {
  if (record.beforeCreation) return std::string(kBeforeCreation) + "\n" + record.path;
  return std::to_string(record.volume) + " " + std::to_string(record.index) + "\n" + record.path;
}

// from_chars rather than sscanf: it needs no locale, and on Windows sscanf would bring in
// the C runtime's multibyte functions, which the program replaces (windows/utf8_multibyte.cpp).
std::optional<LeftoverRecordText> parseLeftoverRecord(std::string_view text) {
  const std::size_t lineEnd = text.find('\n');
  if (lineEnd == std::string_view::npos) return std::nullopt;
  LeftoverRecordText record;
  // Only the first newline separates, so a path holding newlines itself comes back unchanged.
  record.path = std::string(text.substr(lineEnd + 1));
  if (record.path.empty()) return std::nullopt;
  if (text.substr(0, lineEnd) == kBeforeCreation) {
    record.beforeCreation = true;
    return record;
  }
  const char* cursor = text.data();
  const char* const end = text.data() + lineEnd;
  auto [afterVolume, volumeError] = std::from_chars(cursor, end, record.volume);
  // For "12 34" the volume must stop at the space and the index exactly at the line's end; "12",
  // "12 34x" and a number too large for its type are all refused.
  if (volumeError != std::errc() || afterVolume == end || *afterVolume != ' ') return std::nullopt;
  auto [afterIndex, indexError] = std::from_chars(afterVolume + 1, end, record.index);
  if (indexError != std::errc() || afterIndex != end) return std::nullopt;
  return record;
}

bool isRecordedLeftover(const LeftoverRecordText& record, const FoundLeftover& found) {
  if (record.beforeCreation) return found.size == 0;
  return found.volume == record.volume && found.index == record.index;
}

}  // namespace zt::platform
