// Attributes of one file-system entry as the file bridge reports them: kind, size and the
// last-write time in milliseconds since 1970. Plain calls on the caller's thread; a path
// that cannot be examined gives exists == false, never an exception.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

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

// True when an entry, even a dangling link, is at `path`. False for an empty path and for one
// holding a NUL: the system would read it only up to the NUL, which names some other file.
bool entryExists(std::string_view path);

// Converts the result of stat(2) into the fields above.
FileStat fromStat(const struct ::stat& status);

}  // namespace zt::platform
