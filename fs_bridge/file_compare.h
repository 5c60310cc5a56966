// Byte comparison of two files for fs.compare, streamed in bounded chunks so files of any
// size compare in constant memory. Runs on the caller's thread; a file that cannot be
// opened or read simply reads as empty from that point, never as an error.
#pragma once

#include <filesystem>

namespace zt::fs {

struct FileComparison {
  bool same = false;    // equal sizes and equal bytes (two unreadable sizes count as equal)
  bool binary = false;  // a zero byte within the first 8192 bytes of either file
};

FileComparison compareFiles(const std::filesystem::path& left, const std::filesystem::path& right);

}  // namespace zt::fs
