// Attributes of one file-system entry as the file bridge reports them: kind, size and the
// last-write time in milliseconds since 1970. Plain calls on the caller's thread; a path
// that cannot be examined gives exists == false, never an exception.
#pragma once

#include <cstdint>
#include <filesystem>

struct stat;  // the system's record; only the platform sources fill and convert it

namespace zt::platform {

struct FileStat {
  bool exists = false;
  bool directory = false;
  bool regular = false;
  bool symbolicLink = false;  // set only by a query that does not follow links
  std::uint64_t size = 0;
  std::int64_t mtimeMilliseconds = 0;  // 0 for times before 1970
};

enum class LinkMode { Follow, NoFollow };

FileStat statPath(const std::filesystem::path& path, LinkMode mode = LinkMode::Follow);

// The attributes of an open file.
FileStat statDescriptor(int descriptor);

// Converts the result of stat(2) into the fields above.
FileStat fromStat(const struct ::stat& status);

}  // namespace zt::platform
