// Read-only private mapping of a whole existing file, plus the file checks the JSON engine
// needs before mapping. Move-only RAII: the descriptor and the mapping are released by the
// destructor or by reset(). Failures are returned as message texts naming the path.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace zt::platform {

// True when the path names an existing regular file (symbolic links followed); false for a
// path holding a NUL byte.
bool isRegularFile(const std::filesystem::path& path);

class MappedFile {
 public:
  static constexpr std::size_t kPageSize = 4096;

  MappedFile() = default;
  ~MappedFile();
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Opens the file for reading and reads its size; returns the message on failure ("Cannot
  // open file: " or "Cannot read file size: " followed by the path), nothing on success.
  std::optional<std::string> open(const std::filesystem::path& path);
  // Maps the whole opened file read-only (a file of size 0 is never mapped); returns the
  // message on failure ("mmap failed: " + path), nothing on success.
  std::optional<std::string> map(const std::filesystem::path& path);
  // Closes the mapping and the descriptor.
  void reset();

  bool isOpen() const { return descriptor >= 0; }
  const char* data() const { return view; }
  std::size_t size() const { return fileSize; }
  // The size rounded up to whole pages: the bytes past size() up to here read as zero.
  std::size_t mappedSize() const;

 private:
  int descriptor = -1;
  const char* view = nullptr;
  std::size_t fileSize = 0;
};

}  // namespace zt::platform
