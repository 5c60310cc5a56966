// Content digest of one regular file for fs.hash, streamed in bounded chunks so a file of
// any size hashes in constant memory. Runs on the caller's thread; a read error is a
// value. Two files with one digest are taken for the same contents (128-bit XXH3).
#pragma once

#include <optional>
#include <string>

#include "platform/readable_file.h"

namespace zt::fs {

// 32 lowercase hex digits of the file's bytes from its current position; nothing when a
// read failed. The file must be open.
std::optional<std::string> hashFile(platform::ReadableFile& file);

}  // namespace zt::fs
