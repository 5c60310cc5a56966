// A file this process writes, through one descriptor it owns: either a complete
// replacement of a file the user named (streamed into a temporary file beside it and renamed
// over it at close, so a crash never leaves a half-written file under that name), or
// created new without following links (for files that are later executed or trusted).
// Writes are buffered; every write, the flush and the close are checked, and the first
// failure is kept as a text (later writes are then dropped). Move-only; one thread at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/atomic_replace.h"
#include "platform/file_descriptor.h"
#include "platform/process_leftovers.h"

namespace zt::platform {

class OutputFile {
 public:
  OutputFile() = default;
  // The destructor closes without reporting; call close() to learn whether all bytes landed.
  OutputFile(OutputFile&&) noexcept = default;
  OutputFile& operator=(OutputFile&&) noexcept = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Starts replacing `path` (links followed; a new file gets mode 0666 before the umask):
  // the bytes land under the name only when close() succeeds. Refuses an existing entry
  // that is not a regular file, a pipe included, without opening it, and a path holding a
  // NUL byte (see system_path.h). Returns a file that is not open on failure, the reason
  // in error().
  static OutputFile replace(const std::filesystem::path& path);
  // Creates `path` new with O_CREAT|O_EXCL|O_NOFOLLOW and `mode`: fails when any entry,
  // a link included, is already there (then alreadyExisted() is true); refuses a path
  // holding a NUL byte.
  static OutputFile createNew(const std::filesystem::path& path, unsigned mode);

  bool isOpen() const { return descriptor.isOpen() || replacement.isOpen(); }
  bool failed() const { return !errorText.empty(); }
  bool alreadyExisted() const { return existed; }
  const std::string& error() const { return errorText; }
  std::uint64_t bytesWritten() const { return written; }

  // Appends bytes; returns false once any write has failed.
  bool write(std::string_view bytes);
  // Hands every buffered byte to the system.
  bool flush();
  // Flushes, then reads the whole file from its start through the same descriptor, so
  // the bytes are those this process wrote even if the name was swapped meanwhile.
  bool readBack(std::string& bytes);
  // Records the open file, known as `path`, as a leftover for the next start to remove
  // should this process die before it is done with it (see process_leftovers.h).
  LeftoverRecord recordAsLeftover(const std::filesystem::path& path) const;
  // Flushes and closes (a replacement is synced and renamed into place); returns false
  // when any write, the flush, the close or the rename failed.
  bool close();

 private:
  static std::string systemError(int number);
  bool fail(const std::string& what);
  bool writeThrough(const char* data, std::size_t size);

  int handle() const { return replacement.isOpen() ? replacement.descriptor() : descriptor.get(); }

  FileDescriptor descriptor;
  PendingReplacement replacement;  // open instead of `descriptor` for a replacement
  std::string buffer;
  std::string errorText;
  std::uint64_t written = 0;
  bool existed = false;
};

// Removes one file entry (never a folder); a missing file is no failure.
bool removeFile(const std::filesystem::path& path);

}  // namespace zt::platform
