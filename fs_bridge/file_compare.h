// Byte comparison of two regular files for fs.compare, streamed in bounded chunks so files
// of any size compare in constant memory. Runs on the caller's thread. Only regular files
// are compared: a device, a pipe or a folder has no bytes that could be called the same.
#pragma once

#include "platform/readable_file.h"

namespace zt::fs {

struct FileComparison {
  bool same = false;    // equal sizes and equal bytes
  bool binary = false;  // a zero byte within the first 8192 bytes of either file
  // A read error stopped the comparison (`same` is then false): on which side.
  enum class ReadFailure { None, Left, Right } readFailure = ReadFailure::None;
};

// Both files must be open (ReadableFile refuses anything but a regular file).
FileComparison compareFiles(platform::ReadableFile& left, platform::ReadableFile& right);

}  // namespace zt::fs
