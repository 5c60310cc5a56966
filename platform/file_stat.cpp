/*
 * Queries by path and by descriptor both end in fromStat, where the system's record becomes a
 * FileStat. A failed call returns a default FileStat instead, whose exists is false, and errors
 * are not told apart. entryExists asks through statPath without following links, so a link counts
 * whatever its target.
 */
#include "platform/file_stat.h"

#include <sys/stat.h>

namespace zt::platform {

namespace {

// Times before 1970 read as 0.
std::int64_t millisecondsSince1970(const struct timespec& time) {
  if (time.tv_sec < 0) return 0;
  // Whole milliseconds, the rest cut off: 2 s and 345678901 ns give 2000 + 345 = 2345.
  return static_cast<std::int64_t>(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

}  // namespace

FileStat fromStat(const struct ::stat& status) {
  FileStat result;
  result.exists = true;
  result.directory = S_ISDIR(status.st_mode);
  result.regular = S_ISREG(status.st_mode);
  result.symbolicLink = S_ISLNK(status.st_mode);
  result.size = status.st_size < 0 ? 0 : static_cast<std::uint64_t>(status.st_size);
  result.mtimeMilliseconds = millisecondsSince1970(status.st_mtim);
  return result;
}

bool entryExists(std::string_view path) {
  if (path.empty() || path.find('\0') != std::string_view::npos) return false;
  return statPath(std::filesystem::path(path), LinkMode::NoFollow).exists;
}

FileStat statPath(const std::filesystem::path& path, LinkMode mode) {
  struct stat status {};
  int result = mode == LinkMode::Follow ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status);
  if (result != 0) return FileStat{};
  return fromStat(status);
}

FileStat statDescriptor(int descriptor) {
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) return FileStat{};
  return fromStat(status);
}

}  // namespace zt::platform
