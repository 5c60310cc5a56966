// The text of a leftover record (see process_leftovers.h): the file's two identity numbers
// (device and inode on Linux, volume serial and file index on Windows) on the first line,
// then its path, last so that it may hold any byte. Shared so that both systems read one
// format; a malformed record reads as nothing rather than as a file to remove.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zt::platform {

struct LeftoverRecordText {
  unsigned long long volume = 0;  // the device on Linux
  unsigned long long index = 0;   // the inode on Linux
  std::string path;
};

std::string formatLeftoverRecord(const LeftoverRecordText& record);
std::optional<LeftoverRecordText> parseLeftoverRecord(std::string_view text);

}  // namespace zt::platform
