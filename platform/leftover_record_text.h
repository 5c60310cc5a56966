// The text of a leftover record (see process_leftovers.h), and what it lets the clean-up
// remove. A record made once its file exists holds the file's two identity numbers (device
// and inode on Linux, volume serial and file index on Windows) on the first line; one made
// before its file is created holds the word "empty" there instead. The path comes last so
// that it may hold any byte. Shared so that both systems read one format and apply one rule;
// a malformed record reads as nothing rather than as a file to remove, and older builds read
// an "empty" record as malformed, so it is never mistaken for numbers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zt::platform {

struct LeftoverRecordText {
  unsigned long long volume = 0;  // the device on Linux
  unsigned long long index = 0;   // the inode on Linux
  std::string path;
  // Recorded before the file was created: no numbers yet (both 0).
  bool beforeCreation = false;
};

std::string formatLeftoverRecord(const LeftoverRecordText& record);
std::optional<LeftoverRecordText> parseLeftoverRecord(std::string_view text);

// A regular file of this user found at a recorded path.
struct FoundLeftover {
  unsigned long long volume = 0;
  unsigned long long index = 0;
  unsigned long long size = 0;
};

// Whether the clean-up may remove `found`: it must be the very file recorded, or, for a
// record made before its file, still empty (a file is written only once its numbers are
// recorded, so one with bytes is no longer covered by such a record, or was never ours).
bool isRecordedLeftover(const LeftoverRecordText& record, const FoundLeftover& found);

}  // namespace zt::platform
