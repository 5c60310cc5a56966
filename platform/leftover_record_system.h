// What a leftover record (process_leftovers.h) needs from each system; process_leftovers.cpp
// of each system provides it, leftover_record.cpp builds the record on it. Any thread.
#pragma once

#include <filesystem>
#include <string>

namespace zt::platform::leftovers {

// A fresh path for a record in this process's records folder (made on first use); empty
// when there is no such folder.
std::filesystem::path newRecordPath();
// The two identity numbers of the open file (see leftover_record_text.h).
bool identityOf(int descriptor, unsigned long long& volume, unsigned long long& index);
// Writes `text` under a name the clean-up skips and moves it to `record`, replacing what is
// there: the clean-up reads a record whole or not at all.
bool placeRecord(const std::filesystem::path& record, const std::string& text);
void removeRecord(const std::filesystem::path& record) noexcept;

}  // namespace zt::platform::leftovers
