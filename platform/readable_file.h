// A regular file opened for reading in binary, shared with other programs (nothing is
// locked). Anything that is not a regular file - a folder, a device, a pipe that would
// block the caller forever - is refused at open. Move-only RAII; one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/file_descriptor.h"
#include "platform/file_stat.h"
#include "platform/root_folder.h"

namespace zt::platform {

class ReadableFile {
 public:
  enum class ReadAllResult { Complete, TooLarge, Failed };

  // Opens `path` (links followed); isOpen() is false when it cannot be opened or is not a
  // regular file.
  static ReadableFile open(const std::filesystem::path& path);
  // Opens `relative` beneath `root` (see root_folder.h); `error` says why when not open
  // (0 when the file is there but not a regular file).
  static ReadableFile openBeneath(const RootFolder& root, std::string_view relative, int& error);

  bool isOpen() const { return descriptor.isOpen(); }
  // Attributes at open time.
  const FileStat& status() const { return openStatus; }

  // Fills `buffer` with up to `capacity` bytes, retrying short reads, so a count below
  // `capacity` means the end was reached. -1 on a read error.
  std::ptrdiff_t readFull(char* buffer, std::size_t capacity);

  // Reads everything from the current position to the end into `bytes`. TooLarge as soon
  // as more than `maxBytes` would be needed (nothing is allocated beyond the bound).
  ReadAllResult readAll(std::string& bytes, std::uint64_t maxBytes);

 private:
  static ReadableFile adopt(FileDescriptor descriptor);

  FileDescriptor descriptor;
  FileStat openStatus;
};

}  // namespace zt::platform
